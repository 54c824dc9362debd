/*
 * Supplies the shapes, banded fills and button labels that the glass widgets paint with. The band
 * functions split a tall area into strips whose height follows the painter's pixel ratio. The
 * outline functions all build on roundedRect, which limits the radius. Label width and label
 * drawing share one width rule, so a button sized by the first has room for the second.
 */
#include "vornkit/desktop/design/VornGlassPainting.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPen>
#include <QPixmap>

namespace VornGlassPainting {

namespace {

// The rows of one band in points: below the engine's 96 device rows at the painter's pixel ratio.
int bandRows(const QPainter& painter)
{
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // At ratio 1 a band has 64 rows, at 1.5 it has 42, which is 63 device rows. The lower bound of
    // 1 keeps the callers' loops advancing.
    return std::max(1, static_cast<int>(std::floor(64 / std::max(1.0, ratio))));
}

} // namespace

void fillRectInBands(QPainter& painter, const QRect& rect, const QBrush& brush)
{
    const int rows = bandRows(painter);
    // QRect::bottom() is the last row inside, hence the + 1: 100 rows at ratio 1 become bands of
    // 64 and 36. An empty rect draws nothing.
    for (int top = rect.top(); top <= rect.bottom(); top += rows)
        painter.fillRect(QRect(rect.left(), top, rect.width(), std::min(rows, rect.bottom() + 1 - top)), brush);
}

void drawPixmapInBands(QPainter& painter, const QRect& target, const QPixmap& pixmap, const QPoint& source)
{
    const int rows = bandRows(painter);
    const double ratio = pixmap.devicePixelRatio();
    for (int offset = 0; offset < target.height(); offset += rows) {
        const int height = std::min(rows, target.height() - offset);
        // The target is in points but the source rect is in the pixmap's own pixels: at ratio 2, a
        // source y of 10 and an offset of 32 read from pixel row 84.
        painter.drawPixmap(QRectF(target.left(), target.top() + offset, target.width(), height), pixmap,
                           QRectF(source.x() * ratio, (source.y() + offset) * ratio, target.width() * ratio,
                                  height * ratio));
    }
}

QPainterPath roundedRect(const QRectF& rect, double cornerRadius)
{
    // A radius of 14 in a 40 by 20 rect becomes 10. The rect must have no negative side, since
    // clamp needs an upper limit of at least 0.
    const double radius = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    return roundedRect(rect, std::min(rect.width(), rect.height()) / 2);
}

void fillWithHairline(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& fill,
                      const QColor& hairline)
{
    // The caller gets its pen, brush and render hints back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(rect, cornerRadius), fill);
    const double inset = hairlineWidth / 2;
    QPen pen(hairline, hairlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half width as the rect, so 8 becomes 7.5 and the stroke stays
    // parallel to the filled edge.
    painter.drawPath(roundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, cornerRadius - inset)));
    painter.restore();
}

double buttonLabelWidth(const QIcon& icon, const QSize& iconSize, const QString& text, const QFont& font)
{
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    return icon.isNull() ? textWidth : iconSize.width() + iconSpacing + textWidth;
}

void drawButtonLabel(QPainter& painter, const QRectF& rect, const QIcon& icon, const QSize& iconSize,
                     const QString& text, const QFont& font)
{
    painter.setFont(font);
    if (icon.isNull()) {
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()));
        return;
    }
    // In a rect 100 wide, a 16-wide icon leaves 78 for the text; when the icon takes all the room,
    // this stays at 0.
    const double textRoom = std::max(0.0, rect.width() - iconSize.width() - iconSpacing);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, textRoom);
    // Measured from the text after cutting, so the pair is centred as it appears.
    const double width = buttonLabelWidth(icon, iconSize, shown, font);
    // A pair wider than the rect starts at its left edge instead of spilling out on that side.
    const double left = rect.left() + std::max(0.0, (rect.width() - width) / 2);
    const QRectF iconRect(left, rect.center().y() - iconSize.height() / 2.0, iconSize.width(), iconSize.height());
    icon.paint(&painter, iconRect.toAlignedRect());
    const QRectF textRect(iconRect.right() + iconSpacing, rect.top(), textRoom, rect.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace VornGlassPainting
