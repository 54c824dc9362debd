#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

// Drawing shared by the glass components: rounded shapes with a fill and a 1-point hairline kept inside the edge.
namespace VornGlassPainting {

inline constexpr double hairlineWidth = 1.0;

[[nodiscard]] QPainterPath roundedRect(const QRectF& rect, double cornerRadius);
// A capsule: corner radius half the shorter side.
[[nodiscard]] QPainterPath capsule(const QRectF& rect);

// Fills the shape, then strokes a hairline inset by half its width so it never spills past the shape.
void fillWithHairline(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& fill,
                      const QColor& hairline);

} // namespace VornGlassPainting
