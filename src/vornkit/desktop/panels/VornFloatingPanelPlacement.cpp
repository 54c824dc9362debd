/*
 * Chooses a screen and computes panel positions without touching a window, so callers pass in the
 * geometry and apply the result themselves. Screen choice and corner arithmetic are independent
 * steps that share no state.
 */
#include "vornkit/desktop/panels/VornFloatingPanelPlacement.h"

#include <algorithm>

namespace VornFloatingPanelPlacement {
namespace {

// Half-open, like a pixel grid: a point on the right or bottom edge belongs to the next screen.
bool holds(const QRectF& rect, QPointF point)
{
    // With screens spanning 0 to 1920 and 1920 to 3840, x = 1920 matches just the second.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

} // namespace

std::optional<std::size_t> screenUnderPointer(std::span<const Screen> screens, QPointF pointer,
                                              std::optional<std::size_t> primary)
{
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (holds(screens[i].geometry, pointer))
            return i;
    }
    // A stale or out-of-range primary index is skipped rather than returned, so a returned index
    // is valid for `screens`.
    if (primary.has_value() && *primary < screens.size())
        return primary;
    if (!screens.empty())
        return 0;
    return std::nullopt;
}

QPointF centredTopLeft(const QRectF& available, QSizeF size)
{
    const double x = available.center().x() - size.width() * 0.5;
    const double raised = available.center().y() - size.height() * 0.5 - raiseAboveCentre;
    // For an area 600 high and a panel 700 high, raised is -90 and lowest is -124, so -124 wins
    // and the top runs off instead of the bottom.
    const double lowest = available.bottom() - bottomMargin - size.height();
    return {x, std::min(raised, lowest)};
}

QPointF anchoredTopLeft(const QRectF& anchor, QSizeF size)
{
    return {anchor.left(), anchor.bottom() - size.height()};
}

} // namespace VornFloatingPanelPlacement
