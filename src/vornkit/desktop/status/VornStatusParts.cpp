/*
 * Makes the fonts and paints the named symbols shared by the status widgets. A symbol is a handful
 * of shapes placed by fractions of a square centred in the given box, so one description serves
 * every size. drawSymbol chooses the shapes by comparing the name, and works between a save and a
 * restore of the painter, so the caller's pen, brush and render hints survive the call. Filled
 * symbols use the caller's colour for the body and the fixed cutInk for the mark on top.
 */
#include "vornkit/desktop/status/VornStatusParts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace VornStatusParts {
namespace {

// The ink of a mark cut into a filled symbol: the dark of the glass ground.
const QColor cutInk(18, 20, 30);

// An open path of three points, to be stroked with no brush set: a brush would fill the triangle
// between them. In a 100 by 100 box at the origin the points are (28, 52), (44, 67) and (72, 36).
QPainterPath checkPath(const QRectF& b)
{
    QPainterPath path;
    path.moveTo(b.left() + b.width() * 0.28, b.top() + b.height() * 0.52);
    path.lineTo(b.left() + b.width() * 0.44, b.top() + b.height() * 0.67);
    path.lineTo(b.left() + b.width() * 0.72, b.top() + b.height() * 0.36);
    return path;
}

// Width and height scale separately, so a box that is not square stretches the bolt. The first
// point is repeated at the end to close the outline.
QPolygonF boltPolygon(const QRectF& b)
{
    const auto at = [&](double x, double y) { return QPointF(b.left() + b.width() * x, b.top() + b.height() * y); };
    return QPolygonF({at(0.58, 0.04), at(0.18, 0.56), at(0.46, 0.56), at(0.40, 0.96), at(0.82, 0.42), at(0.54, 0.42),
                      at(0.58, 0.04)});
}

// The round cap reaches half the pen width past each end of a line, and it also turns a single
// drawn point into a round dot.
QPen strokePen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

QFont font(double pixelSize, QFont::Weight weight, bool monospaced)
{
    QFont result = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    if (monospaced) {
        result.setStyleHint(QFont::Monospace);
    }
    // QFont takes whole pixels and rejects sizes of zero or less, hence the rounding and the floor
    // of 1. Halves round up: 10.5 gives 11 and 9.5 gives 10.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    result.setWeight(weight);
    return result;
}

void drawSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol keeps its proportions in an oblong box: 20 by 10 gives s = 10 and a square that
    // starts 5 from the left edge.
    const double s = std::min(box.width(), box.height());
    const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // Strokes are 11 % of the side but never thinner than 1, a floor that takes effect below a
    // side of about 9.
    const double line = std::max(1.0, s * 0.11);
    const auto at = [&](double x, double y) { return QPointF(b.left() + s * x, b.top() + s * y); };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(color, line));

    if (name == "checkmark.seal.fill") {
        QPolygonF seal;
        for (int i = 0; i < 24; ++i) {
            const double angle = i * std::numbers::pi / 12;
            // Even points lie on the outer radius and odd ones on the inner, so 24 points at 15
            // degrees apart make 12 teeth.
            const double r = (i % 2 == 0 ? 0.5 : 0.42) * s;
            seal << QPointF(b.center().x() + r * std::cos(angle), b.center().y() + r * std::sin(angle));
        }
        // Without this the outline pen would widen the body by half a stroke all round.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(seal);
        painter.setPen(strokePen(cutInk, line));
        // The body's brush must go before the check is drawn, or the path would be filled as well
        // as stroked.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(checkPath(b));
    } else if (name == "checkmark.circle.fill" || name == "bolt.circle.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(b.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        if (name == "checkmark.circle.fill") {
            painter.setPen(strokePen(cutInk, line));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(checkPath(b));
        } else {
            // The pen is still off from the disc, so the bolt is a plain fill with no outline.
            painter.setBrush(cutInk);
            painter.drawPolygon(boltPolygon(b.adjusted(s * 0.22, s * 0.18, -s * 0.22, -s * 0.18)));
        }
    } else if (name == "circle") {
        painter.drawEllipse(b.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1));
    } else if (name == "xmark") {
        painter.drawLine(at(0.22, 0.22), at(0.78, 0.78));
        painter.drawLine(at(0.78, 0.22), at(0.22, 0.78));
    } else if (name == "bolt.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(boltPolygon(b));
    } else if (name == "sun.max.fill") {
        // The pen stays on, so the disc grows by half a stroke, from 0.18 s to about 0.235 s. The
        // rays start at 0.32 s and their caps reach in to about 0.265 s, which leaves a narrow
        // gap.
        painter.setBrush(color);
        painter.drawEllipse(QRectF(at(0.32, 0.32), at(0.68, 0.68)));
        for (int i = 0; i < 8; ++i) {
            const double angle = i * std::numbers::pi / 4;
            const QPointF c = b.center();
            painter.drawLine(QPointF(c.x() + 0.32 * s * std::cos(angle), c.y() + 0.32 * s * std::sin(angle)),
                             QPointF(c.x() + 0.46 * s * std::cos(angle), c.y() + 0.46 * s * std::sin(angle)));
        }
    } else if (name == "xmark.octagon.fill") {
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
            // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right instead
            // of corners.
            const double angle = std::numbers::pi / 8 + i * std::numbers::pi / 4;
            octagon << QPointF(b.center().x() + 0.5 * s * std::cos(angle), b.center().y() + 0.5 * s * std::sin(angle));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(octagon);
        painter.setPen(strokePen(cutInk, line));
        painter.drawLine(at(0.34, 0.34), at(0.66, 0.66));
        painter.drawLine(at(0.66, 0.34), at(0.34, 0.66));
    } else if (name == "scope") {
        painter.drawEllipse(b.adjusted(s * 0.16, s * 0.16, -s * 0.16, -s * 0.16));
        painter.drawLine(at(0.5, 0.02), at(0.5, 0.3));
        painter.drawLine(at(0.5, 0.7), at(0.5, 0.98));
        painter.drawLine(at(0.02, 0.5), at(0.3, 0.5));
        painter.drawLine(at(0.7, 0.5), at(0.98, 0.5));
    } else if (name == "chart.bar.xaxis") {
        // The axis needs the stroke pen, so it comes before the pen is switched off for the bars.
        painter.drawLine(at(0.08, 0.9), at(0.92, 0.9));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRect(QRectF(at(0.16, 0.5), at(0.32, 0.8)));
        painter.drawRect(QRectF(at(0.42, 0.18), at(0.58, 0.8)));
        painter.drawRect(QRectF(at(0.68, 0.38), at(0.84, 0.8)));
    } else if (name == "rectangle.inset.topright.filled") {
        painter.drawRoundedRect(QRectF(at(0.06, 0.16), at(0.94, 0.84)), s * 0.1, s * 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRect(QRectF(at(0.54, 0.3), at(0.8, 0.5)));
    } else if (name == "thermometer.medium") {
        // The tube is drawn while the brush is still empty, so it stays an outline; the bulb after
        // it is filled.
        painter.drawRoundedRect(QRectF(at(0.4, 0.04), at(0.6, 0.66)), s * 0.1, s * 0.1);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(at(0.3, 0.6), at(0.7, 0.98)));
        painter.drawLine(at(0.5, 0.4), at(0.5, 0.7));
    } else if (name == "square.grid.2x2.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (double x : {0.08, 0.54}) {
            for (double y : {0.08, 0.54}) {
                painter.drawRoundedRect(QRectF(at(x, y), at(x + 0.38, y + 0.38)), s * 0.08, s * 0.08);
            }
        }
    } else if (name == "memorychip") {
        painter.drawRoundedRect(QRectF(at(0.22, 0.22), at(0.78, 0.78)), s * 0.08, s * 0.08);
        for (double p : {0.36, 0.5, 0.64}) {
            painter.drawLine(at(p, 0.04), at(p, 0.2));
            painter.drawLine(at(p, 0.8), at(p, 0.96));
            painter.drawLine(at(0.04, p), at(0.2, p));
            painter.drawLine(at(0.8, p), at(0.96, p));
        }
    } else if (name == "externaldrive.badge.timemachine") {
        painter.drawRoundedRect(QRectF(at(0.04, 0.3), at(0.7, 0.7)), s * 0.1, s * 0.1);
        // The round cap makes this point a dot as wide as the stroke.
        painter.drawPoint(at(0.56, 0.5));
        painter.drawEllipse(QRectF(at(0.6, 0.54), at(0.98, 0.92)));
        painter.drawLine(at(0.79, 0.64), at(0.79, 0.74));
        painter.drawLine(at(0.79, 0.74), at(0.87, 0.78));
    } else {
        painter.drawEllipse(b.adjusted(s * 0.3, s * 0.3, -s * 0.3, -s * 0.3));
    }
    painter.restore();
}

} // namespace VornStatusParts
