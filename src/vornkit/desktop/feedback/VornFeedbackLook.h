#pragma once

#include <string_view>

#include <QColor>
#include <QFrame>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QPainter;
class QLabel;

// The glass look shared by the version, logs and feedback screens: text styles, cards, glass buttons, the
// ground gradient and the symbols drawn as glyphs of the system font. Colours come from VornGlassTokens; the
// few the token set does not hold yet are kept here under the same names.
namespace VornFeedbackLook {

// Text styles of the platform, in points.
inline constexpr double caption2 = 9;
inline constexpr double caption = 10;
inline constexpr double callout = 11.5;
inline constexpr double subheadline = 11;
inline constexpr double headline = 12;

[[nodiscard]] QColor surface1();
[[nodiscard]] QColor surface3();
[[nodiscard]] QColor textMuted();
[[nodiscard]] QColor borderStrong();
[[nodiscard]] QColor success();
[[nodiscard]] QColor warning();
[[nodiscard]] QColor danger();
// The accent of the suite's default product palette.
[[nodiscard]] QColor defaultAccent();

// "rgba(r, g, b, a)" for a style sheet.
[[nodiscard]] QString css(const QColor& color);
// A glyph standing for a symbol of the icon set; a neutral dot for names it does not know.
[[nodiscard]] QString symbolGlyph(std::string_view symbolName);

// A plain-text label (texts from servers and files never turn into markup).
[[nodiscard]] QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color,
                            QWidget* parent, bool monospaced = false);
// A label of a symbol glyph followed by a text.
[[nodiscard]] QString withSymbol(std::string_view symbolName, const QString& text);

// A card: a rounded rectangle on surface1 edged by a subtle 1-point line, padding on all sides. Its layout is a
// vertical box with the given spacing.
class Card : public QFrame {
public:
    Card(int padding, int cornerRadius, int spacing, QWidget* parent = nullptr);
    [[nodiscard]] QBoxLayout* column() const noexcept { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_cornerRadius;
    QBoxLayout* m_column;
};

// The secondary glass button: 11 by 6 points of padding on a radius-8 rectangle, surface2 (surface3 when
// active or pressed) with a subtle (strong when active) edge.
class GlassButton : public QPushButton {
public:
    GlassButton(const QString& text, bool isActive, QWidget* parent = nullptr, double points = 12.5);
    [[nodiscard]] bool isActive() const noexcept { return m_isActive; }

private:
    bool m_isActive;
};

// A button in the accent colour for a screen's main action.
class ProminentButton : public QPushButton {
public:
    ProminentButton(const QString& text, const QColor& accent, QWidget* parent = nullptr);
};

// Fills `area` with the ground gradient.
void paintGround(QPainter& painter, const QRect& area, const QColor& accent);

// The ground behind a sheet: a dark gradient tinted by the accent colour.
class Ground : public QWidget {
public:
    explicit Ground(const QColor& accent, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_accent;
};

// The app's mark: a rounded square in the accent colour with the app's initial.
class BrandMark : public QWidget {
public:
    BrandMark(const QString& appName, int size, const QColor& accent, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initial;
    QColor m_accent;
};

} // namespace VornFeedbackLook
