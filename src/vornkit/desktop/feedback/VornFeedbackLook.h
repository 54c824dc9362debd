#pragma once

#include <string_view>

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornProductPalette.h"

class QBoxLayout;
class QPainter;
class VornURLOpener;
class QLabel;

// The glass look shared by the version, logs and feedback screens, on the suite's glass components: text
// styles, cards with a column spacing, glass buttons with a text size, the ground, the app mark and the symbols
// drawn as glyphs of the system font.
namespace VornFeedbackLook {

// Text styles of the platform, in points.
inline constexpr double caption2 = 9;
inline constexpr double caption = 10;
inline constexpr double callout = 11.5;
inline constexpr double subheadline = 11;
inline constexpr double headline = 12;

// The process's browser opener for the feedback pages.
[[nodiscard]] VornURLOpener& desktopBrowser();
// A button text shown as written: "&" is not a keyboard mnemonic.
[[nodiscard]] QString buttonText(const QString& text);

// "rgba(r, g, b, a)" for a style sheet.
using VornGlassTokens::css;
// A glyph standing for a symbol of the icon set; a neutral dot for names it does not know.
[[nodiscard]] QString symbolGlyph(std::string_view symbolName);

// A plain-text label (texts from servers and files never turn into markup).
[[nodiscard]] QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color,
                            QWidget* parent, bool monospaced = false);
// A label of a symbol glyph followed by a text.
[[nodiscard]] QString withSymbol(std::string_view symbolName, const QString& text);

// A glass card whose content column has the given spacing.
class Card : public VornGlassCard {
public:
    Card(int padding, int cornerRadius, int spacing, QWidget* parent = nullptr);
    [[nodiscard]] QBoxLayout* column() const noexcept;
};

// The suite's glass button with its label at a given text size.
class GlassButton : public VornGlassButton {
public:
    GlassButton(const QString& text, bool isActive, QWidget* parent = nullptr,
                double points = VornGlassButton::fontPointSize);
};

// The page inside a vertical scroll area: it keeps at least the height its wrapped texts need at its width,
// so the area scrolls instead of squeezing rows.
class ScrollPage : public QWidget {
public:
    explicit ScrollPage(QWidget* parent = nullptr);

    // Fills `host` with a frameless vertical scroll area that lets the host's ground show through, and returns
    // the page inside it, ready for its layout.
    static ScrollPage* fill(QWidget* host);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void keepNeededHeight();
};

// A button in the accent colour for a screen's main action.
class ProminentButton : public QPushButton {
public:
    ProminentButton(const QString& text, const QColor& accent, QWidget* parent = nullptr);
};

} // namespace VornFeedbackLook
