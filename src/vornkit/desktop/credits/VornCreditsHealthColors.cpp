/*
 * Picks the glass token that stands for each health state in the dot, the outline and the warning
 * symbol.
 */
#include "vornkit/desktop/credits/VornCreditsHealthColors.h"

#include "vornkit/desktop/design/VornGlassTokens.h"

namespace VornCreditsHealthColors {

namespace {

QColor atOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

} // namespace

QColor dot(VornCreditsHealth health)
{
    switch (health) {
    case VornCreditsHealth::disconnected: return VornGlassTokens::textMuted();
    case VornCreditsHealth::healthy: return VornGlassTokens::success();
    case VornCreditsHealth::warning: return VornGlassTokens::warning();
    case VornCreditsHealth::critical: return VornGlassTokens::danger();
    }
    // Reached only by a value that none of the cases lists; it then looks disconnected.
    return VornGlassTokens::textMuted();
}

QColor pillBorder(VornCreditsHealth health)
{
    switch (health) {
    case VornCreditsHealth::warning: return atOpacity(VornGlassTokens::warning(), 0.55);
    case VornCreditsHealth::critical: return atOpacity(VornGlassTokens::danger(), 0.65);
    case VornCreditsHealth::disconnected:
    case VornCreditsHealth::healthy: break;
    }
    return VornGlassTokens::borderSubtle();
}

QColor warningSymbol(VornCreditsHealth health)
{
    // Every state but critical gets the warning colour; whether the symbol appears at all is the
    // caller's decision.
    return health == VornCreditsHealth::critical ? VornGlassTokens::danger() : VornGlassTokens::warning();
}

} // namespace VornCreditsHealthColors
