#pragma once

#include <cstdint>

#include <QColor>
#include <QString>

// Colours of the glass design, each made once on first use and the same value on every later read. Surfaces,
// hairlines and text are white at reduced opacity, so they take on the tint of the ground behind them; five
// opaque sRGB colours signal success, warnings and danger and give two accents.
namespace VornGlassTokens {

// The design's sizes are points of one pixel each; Qt's point is 4/3 of a pixel at the standard 96 dpi. Text
// sized in design points is given to Qt in its points times this.
inline constexpr double qtPointsPerDesignPoint = 0.75;

// White at opacity 0.06: fill of a glass card.
[[nodiscard]] const QColor& surface1();
// White at opacity 0.10: resting glass button, input field, meter tracks.
[[nodiscard]] const QColor& surface2();
// White at opacity 0.16: active glass button.
[[nodiscard]] const QColor& surface3();
// White at opacity 0.14: hairline outlines.
[[nodiscard]] const QColor& borderSubtle();
// White at opacity 0.28: hairline of an active glass button.
[[nodiscard]] const QColor& borderStrong();
// White at opacity 0.96: primary text and symbols.
[[nodiscard]] const QColor& textPrimary();
// White at opacity 0.72: secondary text.
[[nodiscard]] const QColor& textSecondary();
// White at opacity 0.50: hints.
[[nodiscard]] const QColor& textMuted();
// #3EE6A8.
[[nodiscard]] const QColor& success();
// #FFB84D.
[[nodiscard]] const QColor& warning();
// #FF647C.
[[nodiscard]] const QColor& danger();
// #A98BFF, the deepViolet accent.
[[nodiscard]] const QColor& accentViolet();
// #38E8FF, the deepCyan accent.
[[nodiscard]] const QColor& accentCyan();

// "rgba(r, g, b, a)" for a style sheet.
[[nodiscard]] QString css(const QColor& colour);

} // namespace VornGlassTokens

// An sRGB colour from 0xRRGGBB (the top byte is ignored) with the given opacity.
[[nodiscard]] QColor vornColorFromHex(std::uint32_t hex, double opacity = 1.0);
