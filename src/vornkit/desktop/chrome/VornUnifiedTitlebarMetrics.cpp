/*
 * Turns the position of window buttons into the distances that header and sidebar content must
 * keep, and maps a stored preference text to a double-click action. The functions keep no state. A
 * live window is measured through the same calculation that takes explicit button positions, with
 * the full-screen branch chosen on purpose.
 */
#include "vornkit/desktop/chrome/VornUnifiedTitlebarMetrics.h"

#include <cmath>

#include <QWidget>

VornUnifiedTitlebarMetrics VornUnifiedTitlebarMetrics::calculate(double trafficLightMaxX, double trafficLightCenterY,
                                                                 double trafficLightBottomY, bool isFullScreen,
                                                                 double fullscreenLeading, double gap,
                                                                 double sidebarVerticalGap)
{
    // Full screen has no buttons to clear, so the leading margin serves both as left clearance and
    // as sidebar top clearance; with 16 the result is 16, 26, 0, 16.
    if (isFullScreen)
        return {fullscreenLeading, 26, 0, fullscreenLeading, true};
    VornUnifiedTitlebarMetrics metrics;
    // Buttons ending at 70 with a gap of 14 give 84. Fractions round up so content never starts
    // inside the gap.
    metrics.leadingClearance = trafficLightMaxX > 0 ? std::ceil(trafficLightMaxX + gap) : fallbackLeadingClearance;
    metrics.trafficLightCenterY = trafficLightCenterY > 0 ? trafficLightCenterY : 26;
    metrics.trafficLightBottomY = trafficLightBottomY > 0 ? trafficLightBottomY : 23;
    // Uses the bottom after its fallback: an unmeasured 0 becomes 23, and a gap of 14 makes 37.
    metrics.sidebarTopClearance = std::ceil(metrics.trafficLightBottomY + sidebarVerticalGap);
    metrics.isFullScreen = false;
    return metrics;
}

VornUnifiedTitlebarMetrics VornUnifiedTitlebarMetrics::measure(const QWidget& window, double fullscreenLeading,
                                                               double gap)
{
    VornUnifiedTitlebarMetrics metrics =
        calculate(0, 0, 0, true, fullscreenLeading, gap, sidebarTrafficLightVerticalGap);
    // The calculation was told true to get its margins, so the real state has to be written back
    // afterwards.
    metrics.isFullScreen = window.isFullScreen();
    return metrics;
}

VornTitlebarDoubleClickAction vornTitlebarDoubleClickAction(std::optional<std::string_view> preference)
{
    // An empty optional equals no text, so a missing preference falls through to zoom. The
    // comparison is case-sensitive.
    if (preference == "Minimize")
        return VornTitlebarDoubleClickAction::minimize;
    if (preference == "None")
        return VornTitlebarDoubleClickAction::none;
    return VornTitlebarDoubleClickAction::zoom;
}

double vornSidebarTitlebarClearance(const VornUnifiedTitlebarMetrics& metrics, double extraTop)
{
    return metrics.sidebarTopClearance + extraTop;
}
