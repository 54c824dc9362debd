#include "vornkit/desktop/design/VornGlassPainting.h"

#include <algorithm>

#include <QPen>

namespace VornGlassPainting {

QPainterPath roundedRect(const QRectF& rect, double cornerRadius)
{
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
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(rect, cornerRadius), fill);
    const double inset = hairlineWidth / 2;
    QPen pen(hairline, hairlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, cornerRadius - inset)));
    painter.restore();
}

} // namespace VornGlassPainting
