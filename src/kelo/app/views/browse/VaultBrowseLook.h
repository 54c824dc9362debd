#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QString>
#include <QLabel>
#include <QTextEdit>

#include "kelo/app/views/studio/KeloStudioStyle.h"
#include "kelo/core/models/SecretEnvironment.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"

class KeloElidedLabel;
class QBoxLayout;
class QFrame;
class QLabel;
class QPainter;
class QWidget;

// The look shared by the item list and the detail pane: text styles in points, plain-text labels, the tinted
// divider, symbol labels and the glass, primary and plain buttons that carry a symbol before their text.
namespace VaultBrowseLook {

// Text styles of the platform, in points: the studio's scale.
inline constexpr double caption2 = KeloStudioStyle::caption2;
inline constexpr double caption = KeloStudioStyle::caption;
inline constexpr double callout = KeloStudioStyle::callout;
inline constexpr double headline = KeloStudioStyle::headline;
inline constexpr double title3 = KeloStudioStyle::title3;

[[nodiscard]] QColor accent();
// The colour of an environment's pill.
[[nodiscard]] QColor environmentColour(SecretEnvironment environment);
[[nodiscard]] QColor withOpacity(const QColor& colour, double opacity);
[[nodiscard]] QString qt(std::string_view text);
// A button text shown as written: "&" is not a keyboard mnemonic.
[[nodiscard]] QString buttonText(const QString& text);

[[nodiscard]] QFont font(double points, QFont::Weight weight = QFont::Normal, bool monospaced = false);
// A plain-text label: item values never turn into markup or links.
[[nodiscard]] QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                            bool monospaced = false, QWidget* parent = nullptr);
// A label whose text the pointer can select and copy.
[[nodiscard]] QLabel* selectableLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                                      bool monospaced = false, QWidget* parent = nullptr);
// A one-line label that elides its text when it does not fit (the studio's).
[[nodiscard]] KeloElidedLabel* elidedLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                                  bool monospaced, Qt::TextElideMode mode, QWidget* parent = nullptr);
// A read-only plain text that wraps anywhere (keys and tokens have no blanks), grows to the height its text
// needs at its width, and optionally lets the pointer select it.
class WrappedText : public QTextEdit {
public:
    WrappedText(const QString& text, const QFont& font, const QColor& colour, bool selectable,
                QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return toPlainText(); }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// A leading part and a trailing part side by side, the trailing one pushed to the end; where the width is too
// small for both it goes under the leading one instead, so a narrow pane never cuts a button off.
class AdaptiveRow : public QWidget {
public:
    // `leadingRoom`: the least width the leading part keeps beside the trailing one (its minimum when less).
    AdaptiveRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent = nullptr, int leadingRoom = 0);
    [[nodiscard]] bool isStacked() const noexcept { return m_stacked; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool fitsSideBySide(int width) const;
    void arrange(bool stacked);

    QWidget* m_leading;
    QWidget* m_trailing;
    int m_spacing;
    int m_leadingRoom;
    bool m_stacked = false;
};

// The standard divider tinted with the subtle border colour.
[[nodiscard]] QWidget* divider(QWidget* parent = nullptr);

// A symbol followed by a text in one colour (the headings of the cards).
class SymbolLabel : public QWidget {
public:
    SymbolLabel(std::string_view symbol, const QString& text, double points, QFont::Weight weight,
                const QColor& colour, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;
    [[nodiscard]] const QString& symbolName() const noexcept { return m_symbol; }

private:
    QString m_symbol;
    QLabel* m_text;
};

// One symbol drawn in a colour, square.
class SymbolView : public QWidget {
public:
    SymbolView(std::string_view symbol, double size, const QColor& colour, QWidget* parent = nullptr);
    [[nodiscard]] const QString& symbolName() const noexcept { return m_symbol; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    QColor m_colour;
};

// Draws an optional symbol and a text centred in `rect`; returns the width they need.
double paintSymbolAndText(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& text,
                          const QFont& font, const QColor& colour);
[[nodiscard]] double symbolAndTextWidth(const QString& symbol, const QString& text, const QFont& font);

// A design button (glass or primary) labelled with a symbol before its text, either of which may be empty; it
// keeps its whole label, never shrinking below it.
template <class DesignButton>
class SymbolTextButton : public DesignButton {
public:
    [[nodiscard]] const QString& label() const noexcept { return m_label; }
    [[nodiscard]] const QString& symbolName() const noexcept { return m_symbol; }
    [[nodiscard]] QSize minimumSizeHint() const override { return this->sizeHint(); }

protected:
    SymbolTextButton(std::string_view symbol, const QString& text, QWidget* parent)
        : DesignButton(QString(), parent)
        , m_symbol(qt(symbol))
        , m_label(text)
    {
        this->setAccessibleName(text);
    }

    [[nodiscard]] double labelWidth() const override { return symbolAndTextWidth(m_symbol, m_label, this->font()); }
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& ink) const override
    {
        paintSymbolAndText(painter, rect, m_symbol, m_label, this->font(), labelColour(ink));
    }
    // The colour of symbol and text; the button kind's ink unless a button says otherwise.
    [[nodiscard]] virtual QColor labelColour(const QColor& ink) const { return ink; }

    QString m_symbol;
    QString m_label;
};

// The glass secondary button with a symbol before its text.
class GlassButton : public SymbolTextButton<VornGlassButton> {
public:
    GlassButton(std::string_view symbol, const QString& text, bool isActive, QWidget* parent = nullptr,
                double points = VornGlassButton::fontPointSize);
    void setLabel(const QString& text);
    // Colour of a lone symbol; with a text, `setContentColour` paints both.
    void setSymbolColour(const QColor& colour);
    void setContentColour(const QColor& colour);

protected:
    [[nodiscard]] QColor labelColour(const QColor& ink) const override;

private:
    QColor m_symbolColour;
    QColor m_contentColour;
};

// The primary button with a symbol before its text.
class PrimaryButton : public SymbolTextButton<VornPrimaryButton> {
public:
    PrimaryButton(std::string_view symbol, const QString& text, QWidget* parent = nullptr)
        : SymbolTextButton(symbol, text, parent)
    {
    }
};

// A borderless button: a symbol and/or a text in one colour, no fill.
class PlainButton : public QPushButton {
public:
    PlainButton(std::string_view symbol, const QString& text, double points, const QColor& colour,
                QWidget* parent = nullptr);
    [[nodiscard]] const QString& label() const noexcept { return m_label; }
    [[nodiscard]] const QString& symbolName() const noexcept { return m_symbol; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_label;
    QColor m_colour;
};

} // namespace VaultBrowseLook
