/*
 * Turns a paint into painter settings: the composition mode, then the pen and brush. Nothing is
 * put back here, so the caller has to save the painter before and restore it after.
 */
#include "vornkit/desktop/emblems/VornFlatPaint.h"

#include <algorithm>

#include <QPainter>
#include <QPen>

namespace {

QColor inkOf(const VornFlatPaint& paint)
{
    if (paint.kind == VornFlatPaint::Kind::color) {
        return paint.color;
    }
    // Destination-out uses only the source's alpha, so the black itself never shows. A strength of
    // 0.55 leaves 45 % of what lies beneath.
    QColor black(Qt::black);
    black.setAlphaF(static_cast<float>(std::clamp(paint.strength, 0.0, 1.0)));
    return black;
}

void applyComposition(const VornFlatPaint& paint, QPainter& painter)
{
    // A colour paint keeps whatever mode the painter already has.
    if (paint.kind == VornFlatPaint::Kind::cutout) {
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    }
}

} // namespace

void VornFlatPaint::applyAsFill(QPainter& painter) const
{
    applyComposition(*this, painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(inkOf(*this));
}

void VornFlatPaint::applyAsStroke(QPainter& painter, double width) const
{
    applyComposition(*this, painter);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(inkOf(*this)), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}
