#pragma once

#include <optional>
#include <span>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where a floating panel opens, as plain arithmetic on screen rectangles (y grows downwards, as in Qt).
namespace VornFloatingPanelPlacement {

// How far above the vertical centre of the screen's free area the panel sits.
inline constexpr double raiseAboveCentre = 40;
// The least gap between the panel and the bottom of the free area.
inline constexpr double bottomMargin = 24;

struct Screen {
    QRectF geometry;
    // The area left free by panels and docks.
    QRectF availableGeometry;
};

// The screen under the pointer: the first whose geometry holds it, else the primary one, else the first; nothing
// when there are no screens.
[[nodiscard]] std::optional<std::size_t> screenUnderPointer(std::span<const Screen> screens, QPointF pointer,
                                                            std::optional<std::size_t> primary);

// Top-left corner of a panel of `size` centred horizontally on `available`, raised above its centre, kept clear
// of its bottom edge.
[[nodiscard]] QPointF centredTopLeft(const QRectF& available, QSizeF size);

// Top-left corner of a panel whose bottom-left corner sits on the anchor's bottom-left corner.
[[nodiscard]] QPointF anchoredTopLeft(const QRectF& anchor, QSizeF size);

} // namespace VornFloatingPanelPlacement
