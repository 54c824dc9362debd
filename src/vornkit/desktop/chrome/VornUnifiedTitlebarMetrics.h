#pragma once

#include <optional>
#include <string_view>

class QWidget;

// How a window's chrome meets its content. `unifiedHeader`: the content draws its own header bar at the top;
// `fullHeightSidebar`: content such as a sidebar runs to the top edge.
enum class VornUnifiedTitlebarMode {
    unifiedHeader,
    fullHeightSidebar,
};

// Where header content may start so that it clears window buttons drawn over the content, and how far down those
// buttons reach. Lengths from the window's left edge (x) and top edge (y).
struct VornUnifiedTitlebarMetrics {
    static constexpr double standardHeight = 52;
    static constexpr double fallbackLeadingClearance = 93;
    static constexpr double fullscreenLeadingMargin = 16;
    static constexpr double trafficLightGap = 14;
    static constexpr double sidebarTrafficLightVerticalGap = 14;

    double leadingClearance = fallbackLeadingClearance;
    double trafficLightCenterY = 26;
    double trafficLightBottomY = 33;
    double sidebarTopClearance = 37;
    bool isFullScreen = false;

    friend bool operator==(const VornUnifiedTitlebarMetrics&, const VornUnifiedTitlebarMetrics&) = default;

    // The measuring rule for buttons ending at `trafficLightMaxX` with the given centre and bottom; a value of 0
    // or less means not measured and takes its fallback (93, 26, 23).
    [[nodiscard]] static VornUnifiedTitlebarMetrics calculate(double trafficLightMaxX, double trafficLightCenterY,
                                                              double trafficLightBottomY, bool isFullScreen,
                                                              double fullscreenLeading, double gap,
                                                              double sidebarVerticalGap);

    // The window as it stands. The window manager draws the buttons outside the content here, so a window that is
    // not full screen still has nothing to clear: the measurement uses the full-screen margin for it too.
    [[nodiscard]] static VornUnifiedTitlebarMetrics measure(const QWidget& window, double fullscreenLeading,
                                                            double gap);
};

// What a double-click on a header bar does.
enum class VornTitlebarDoubleClickAction {
    zoom,
    minimize,
    none,
};

// "Minimize" minimises, "None" does nothing, anything else (and nothing) zooms.
[[nodiscard]] VornTitlebarDoubleClickAction vornTitlebarDoubleClickAction(std::optional<std::string_view> preference);

// The top inset for content that runs to the top edge: below the window buttons, plus `extraTop`.
[[nodiscard]] double vornSidebarTitlebarClearance(const VornUnifiedTitlebarMetrics& metrics, double extraTop);
