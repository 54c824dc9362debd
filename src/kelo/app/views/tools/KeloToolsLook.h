#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "kelo/app/views/studio/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornArcSpinner.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/localization/VornLanguage.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// What the settings and tool screens share beyond the studio's style: symbol glyphs in front of texts, the
// rounded fills behind rows and badges, cards with a column, switches, fields and the two button styles. The
// fonts, texts and colours come from the studio's style and palette.
namespace KeloToolsLook {

// The studio's text styles, in points.
inline constexpr double caption2 = KeloStudioStyle::caption2;
inline constexpr double caption = KeloStudioStyle::caption;
inline constexpr double callout = KeloStudioStyle::callout;
inline constexpr double headline = KeloStudioStyle::headline;
inline constexpr double title3 = KeloStudioStyle::title3;

[[nodiscard]] QFont font(double points, QFont::Weight weight = QFont::Normal, bool monospaced = false);
[[nodiscard]] QString text(std::string_view en, std::string_view tr, VornLanguage language);
[[nodiscard]] inline QString qtext(const std::string& utf8) { return QString::fromStdString(utf8); }
[[nodiscard]] QColor withOpacity(QColor colour, double opacity);
[[nodiscard]] QString css(const QColor& colour);
// The studio's accent colour.
[[nodiscard]] const QColor& accent();
// The colour of exposed .env files on the audit page (#5CC4FF).
[[nodiscard]] const QColor& exposedFileBlue();

// A glyph of the system font standing for a symbol name; the text alone for names without one.
[[nodiscard]] QString withSymbol(std::string_view symbolName, const QString& text);
// The text without the glyph that withSymbol put in front (accessible names carry no glyph).
[[nodiscard]] QString withoutSymbol(const QString& text);
// A label that never interprets markup.
[[nodiscard]] QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
// A label that wraps at its width.
[[nodiscard]] QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour,
                                    QWidget* parent = nullptr);
using KeloStudioStyle::setTextColour;

// A button text in mnemonic form: its "&" shows as itself and registers no shortcut.
[[nodiscard]] QString buttonText(const QString& text);
[[nodiscard]] VornGlassButton* glassButton(const QString& text, bool isActive, QWidget* parent = nullptr,
                                           double points = VornGlassButton::fontPointSize);
[[nodiscard]] VornPrimaryButton* primaryButton(const QString& text, QWidget* parent = nullptr);

// A rounded rectangle filled with one colour, with an optional 1-point border inside its edge; rows and badges
// lie on it. Its layout is the caller's.
class FilledBox : public QWidget {
public:
    FilledBox(QColor fill, double cornerRadius, QWidget* parent = nullptr);
    void setFill(QColor fill);
    void setBorder(QColor border);
    // Corner radius half the height.
    void setCapsule(bool capsule);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_border = Qt::transparent;
    double m_cornerRadius;
    bool m_capsule = false;
};

// A capsule badge: its text in `colour` on the same colour at `fillOpacity`.
class CapsuleBadge : public FilledBox {
public:
    CapsuleBadge(const QString& text, const QFont& font, const QColor& colour, int horizontalPadding,
                 int verticalPadding, double fillOpacity = 0.16, QWidget* parent = nullptr);
    void setBadge(const QString& text, const QColor& colour);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QColor colour() const noexcept { return m_colour; }

private:
    QLabel* m_label;
    QColor m_colour;
    double m_fillOpacity;
};

// A glass card whose content is a column with the given spacing.
class Card : public VornGlassCard {
public:
    Card(double padding, int spacing, QWidget* parent = nullptr);
    [[nodiscard]] QVBoxLayout* column() const noexcept { return contentLayout(); }
};

// A segmented switch of glass buttons, one selected; choosing a segment calls `onChange` with its index
// (also when it is already selected).
class Segmented : public QWidget {
public:
    Segmented(const QStringList& titles, int width, std::function<void(int)> onChange, QWidget* parent = nullptr);
    void setCurrent(int index);
    [[nodiscard]] int current() const noexcept { return m_current; }
    void setTitles(const QStringList& titles);
    [[nodiscard]] VornGlassButton* segment(int index) const { return m_buttons.at(static_cast<std::size_t>(index)); }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    std::vector<VornGlassButton*> m_buttons;
    int m_width = 0;
    std::function<void(int)> m_onChange;
    int m_current = 0;
};

// A small spinning arc: a busy sign in front of a button text or a line.
class Spinner : public VornArcSpinner {
public:
    Spinner(int size, const QColor& colour, QWidget* parent = nullptr) : VornArcSpinner(size, colour, 2, 1.5, parent)
    {
    }
};

// Drop-downs and line edits in the glass look on the dark ground.
void styleComboBox(QComboBox* combo);
void styleLineEdit(QLineEdit* field, bool monospaced = false, double points = callout);
void styleCheckBox(QCheckBox* box);
// A horizontal hairline in `borderSubtle`.
[[nodiscard]] QWidget* divider(QWidget* parent = nullptr);

// A row layout without margins.
[[nodiscard]] QHBoxLayout* row(int spacing);
// Removes and deletes every item of the layout (widgets later, so a running click handler survives).
void clearLayout(QBoxLayout* layout);

// A tabbed page's content, made anew in `host`'s layout (on a language change every text is built again): the
// old content goes once its running handlers have returned. Returns the new content's column.
[[nodiscard]] QVBoxLayout* renewPage(QWidget*& content, QWidget* host);
// A tabbed page's heading in `column`: symbol and bold title (elided), then the tab switch, over a hairline.
void addPageHeading(QVBoxLayout* column, std::string_view symbolName, const QString& title, QWidget* tabs,
                    int padding);

} // namespace KeloToolsLook
