#pragma once

#include <initializer_list>

#include <QPainterPath>
#include <QPointF>

#include "vornkit/desktop/emblems/VornEmblemTone.h"

class QPainter;

// Paths and painting steps shared by every emblem drawing, in canvas units (100 x 100, y growing downward).
// Every path fills by the non-zero winding rule; every painting step runs inside its own saved painter state.
namespace VornEmblemShapes {

// One corner radius for both axes, held to half the shorter side; a radius of zero or less gives a plain rectangle.
[[nodiscard]] QPainterPath roundRect(double x, double y, double width, double height, double radius);
[[nodiscard]] QPainterPath ellipse(double x, double y, double width, double height);
[[nodiscard]] QPainterPath circle(double centreX, double centreY, double radius);
[[nodiscard]] QPainterPath polygon(std::initializer_list<QPointF> points);
[[nodiscard]] QPainterPath polyline(std::initializer_list<QPointF> points);
// A circular arc from `startDegrees` to `endDegrees` with the angle increasing, which on the y-down canvas runs
// visually clockwise: 0 degrees points right, 90 down, 270 up. An end below the start wraps once around.
[[nodiscard]] QPainterPath arc(double centreX, double centreY, double radius, double startDegrees, double endDegrees);
// A point at `degrees` (same convention as `arc`) and `radius` from `centre`.
[[nodiscard]] QPointF polar(QPointF centre, double radius, double degrees);
// A filled arrow head whose tip is at `tip`, pointing along `degrees`.
[[nodiscard]] QPainterPath arrowHead(QPointF tip, double degrees, double length, double halfWidth);

void fill(QPainter& painter, const QPainterPath& path, const VornFlatPaint& paint);
void stroke(QPainter& painter, const QPainterPath& path, const VornFlatPaint& paint, double width);
// A shape laid over others: in white glass `gap` (the shape grown by a unit or two) is erased first, leaving a
// transparent margin around it; a flat tone paints only the shape.
void fillOver(QPainter& painter, const VornEmblemTone& tone, const QPainterPath& gap, const QPainterPath& shape,
              const VornFlatPaint& paint);

// Saves the painter's state for a part drawn scaled about `centre` and restores it when it goes out of scope.
class Scaled {
public:
    Scaled(QPainter& painter, QPointF centre, double factor);
    ~Scaled();
    Scaled(const Scaled&) = delete;
    Scaled& operator=(const Scaled&) = delete;

private:
    QPainter& m_painter;
};

// Saves the painter's state for a part drawn rotated about `pivot` and restores it when it goes out of scope.
class Rotated {
public:
    Rotated(QPainter& painter, QPointF pivot, double degrees);
    ~Rotated();
    Rotated(const Rotated&) = delete;
    Rotated& operator=(const Rotated&) = delete;

private:
    QPainter& m_painter;
};

} // namespace VornEmblemShapes
