#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QString>

#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/language/VornLanguage.h"

class QLabel;
class QWidget;

// The studio's text styles and the small conversions every studio screen needs: fonts by text style,
// translated texts as QString, colours at an opacity, plain-text labels.
class QScrollBar;

namespace KeloStudioStyle {

// Text styles of the design, in its points: pixels at scale 1. `font` turns them into Qt's points.
inline constexpr double caption2 = 9;
inline constexpr double caption = 10;
inline constexpr double subheadline = 11;
inline constexpr double callout = 11.5;
inline constexpr double headline = 12.5;
inline constexpr double title3 = 14;

inline constexpr double qtPointsPerDesignPoint = VornGlassTokens::qtPointsPerDesignPoint;

[[nodiscard]] QFont font(double points, QFont::Weight weight = QFont::Normal, bool monospaced = false);
// English or Turkish (or a language pack's text) for the language.
[[nodiscard]] QString text(std::string_view en, std::string_view tr, VornLanguage language);
// `text` bound to one language, for a screen built in it.
[[nodiscard]] inline auto textIn(VornLanguage language)
{
    return [language](std::string_view en, std::string_view tr) { return text(en, tr, language); };
}
[[nodiscard]] inline QString qtext(const std::string& utf8) { return QString::fromStdString(utf8); }
[[nodiscard]] QColor withOpacity(QColor colour, double opacity);
// "rgba(r, g, b, a)" for a style sheet.
using VornGlassTokens::css;
// A button or action text shown as written: "&" is no keyboard mnemonic.
[[nodiscard]] QString literalButtonText(const QString& text);
// A label that never interprets markup.
[[nodiscard]] QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour,
                                 QWidget* parent = nullptr);
void setTextColour(QWidget* widget, const QColor& colour);
// A one-pixel line across in the subtle border colour.
[[nodiscard]] QWidget* hairline(QWidget* parent = nullptr);
// A thin vertical scroll bar on the glass: a rounded handle and no track, whatever the system's colours are.
void styleScrollBar(QScrollBar* bar);

} // namespace KeloStudioStyle
