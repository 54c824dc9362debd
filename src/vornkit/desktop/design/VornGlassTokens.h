#pragma once

#include <QColor>

// Colours of the glass design, each made once on first use. Text and strokes are white at reduced opacity, so
// they take on the tint of the glass behind them.
namespace VornGlassTokens {

// White at opacity 0.96: primary text and symbols.
[[nodiscard]] const QColor& textPrimary();
// White at opacity 0.72: secondary text.
[[nodiscard]] const QColor& textSecondary();
// White at opacity 0.10: fill of raised capsules and cards.
[[nodiscard]] const QColor& surface2();
// White at opacity 0.14: hairline outlines.
[[nodiscard]] const QColor& borderSubtle();

} // namespace VornGlassTokens
