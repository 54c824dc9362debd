#pragma once

#include <string_view>

#include <QColor>
#include <QFont>
#include <QString>

#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornProductPalette.h"
#include "vornkit/language/VornLanguage.h"

class QLabel;
class QWidget;
class VornURLOpener;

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
// The text written in English and Turkish, resolved in `language` for a widget.
[[nodiscard]] QString text(std::string_view en, std::string_view tr, VornLanguage language);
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

} // namespace VornFeedbackLook
