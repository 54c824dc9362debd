/*
 * Builds the paths of the emblem drawings and paints them without leaving a trace on the painter.
 * Path builders start from an empty path with the winding rule set, and the angled ones share
 * polar() or the same clockwise convention. Painting steps and transform guards pair each save
 * with a restore in a destructor, so guards must end in the reverse order of their creation, as
 * nested scopes do.
 */
#include "vornkit/desktop/emblems/VornEmblemShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>

namespace {

// Qt paths default to the odd-even rule, under which overlapping parts of one path would become
// holes.
QPainterPath windingPath()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    return path;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Not copyable, because a copy would restore the painter a second time.
class SavedState {
public:
    explicit SavedState(QPainter& painter) : m_painter(painter) { m_painter.save(); }
    ~SavedState() { m_painter.restore(); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    QPainter& m_painter;
};

} // namespace

namespace VornEmblemShapes {

QPainterPath roundRect(double x, double y, double width, double height, double radius)
{
    QPainterPath path = windingPath();
    // A 10 x 4 box with radius 3 gets radius 2, so its short sides become half circles.
    const double r = std::min(radius, std::min(width, height) / 2);
    if (r <= 0) {
        path.addRect(QRectF(x, y, width, height));
    } else {
        path.addRoundedRect(QRectF(x, y, width, height), r, r);
    }
    return path;
}

QPainterPath ellipse(double x, double y, double width, double height)
{
    QPainterPath path = windingPath();
    path.addEllipse(QRectF(x, y, width, height));
    return path;
}

QPainterPath circle(double centreX, double centreY, double radius)
{
    return ellipse(centreX - radius, centreY - radius, 2 * radius, 2 * radius);
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path = polyline(points);
    path.closeSubpath();
    return path;
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path = windingPath();
    bool first = true;
    for (const QPointF& point : points) {
        if (first) {
            path.moveTo(point);
            first = false;
        } else {
            path.lineTo(point);
        }
    }
    return path;
}

QPointF polar(QPointF centre, double radius, double degrees)
{
    return {centre.x() + radius * std::cos(radians(degrees)), centre.y() + radius * std::sin(radians(degrees))};
}

QPainterPath arc(double centreX, double centreY, double radius, double startDegrees, double endDegrees)
{
    QPainterPath path = windingPath();
    // fmod keeps the sign of its dividend, hence the added turn and second fmod: 270 to 90 gives
    // -180, then 180. A span of exactly 360 comes out as 0.
    const double sweep = std::fmod(std::fmod(endDegrees - startDegrees, 360.0) + 360.0, 360.0);
    const QRectF box(centreX - radius, centreY - radius, 2 * radius, 2 * radius);
    // Qt measures arc angles counter-clockwise on screen, the opposite of the canvas convention.
    path.arcMoveTo(box, -startDegrees);
    // arcTo draws a line from the current point to the arc's start, so the arcMoveTo before it
    // keeps out a stray line from the origin.
    path.arcTo(box, -startDegrees, -sweep);
    return path;
}

QPainterPath arrowHead(QPointF tip, double degrees, double length, double halfWidth)
{
    // The negative length steps backwards from the tip. Tip (50, 50), 0 degrees, length 10 and
    // half width 4 give a base from (40, 46) to (40, 54).
    const QPointF back = polar(tip, -length, degrees);
    const QPointF left = polar(back, halfWidth, degrees - 90);
    const QPointF right = polar(back, halfWidth, degrees + 90);
    return polygon({tip, left, right});
}

void fill(QPainter& painter, const QPainterPath& path, const VornFlatPaint& paint)
{
    const SavedState saved(painter);
    paint.applyAsFill(painter);
    painter.drawPath(path);
}

void stroke(QPainter& painter, const QPainterPath& path, const VornFlatPaint& paint, double width)
{
    const SavedState saved(painter);
    paint.applyAsStroke(painter, width);
    painter.drawPath(path);
}

void fillOver(QPainter& painter, const VornEmblemTone& tone, const QPainterPath& gap, const QPainterPath& shape,
              const VornFlatPaint& paint)
{
    // The gap must go first, as it would otherwise erase the shape it surrounds.
    if (tone.isWhiteGlass()) {
        fill(painter, gap, VornFlatPaint::cutout(1.0));
    }
    fill(painter, shape, paint);
}

Scaled::Scaled(QPainter& painter, QPointF centre, double factor) : m_painter(painter)
{
    m_painter.save();
    // Shifting to `centre` and back keeps that point fixed: about (50, 50) with factor 0.5, (60,
    // 50) lands on (55, 50).
    m_painter.translate(centre);
    m_painter.scale(factor, factor);
    m_painter.translate(-centre);
}

Scaled::~Scaled()
{
    m_painter.restore();
}

Rotated::Rotated(QPainter& painter, QPointF pivot, double degrees) : m_painter(painter)
{
    m_painter.save();
    m_painter.translate(pivot);
    // Positive degrees turn clockwise on screen, as in arc().
    m_painter.rotate(degrees);
    m_painter.translate(-pivot);
}

Rotated::~Rotated()
{
    m_painter.restore();
}

} // namespace VornEmblemShapes
