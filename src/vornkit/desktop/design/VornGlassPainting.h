#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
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

// Qt's raster engine hands every fill of more than 95 device rows to its thread pool and waits for the pool: on a
// repaint of a large area the hand-over costs the GUI thread more than the fill itself, and after an idle pause,
// when the pool's threads have retired, it starts them again. These fill in bands of fewer rows instead, on the
// GUI thread, with the very same pixels.
void fillRectInBands(QPainter& painter, const QRect& rect, const QBrush& brush);
// `source` (in the pixmap's own points) drawn into `target`, both of one size.
void drawPixmapInBands(QPainter& painter, const QRect& target, const QPixmap& pixmap, const QPoint& source);

// A button label: the icon (when it has one) `iconSpacing` before one line of text, the pair centred in `rect`
// and the text cut with "…" when it does not fit. The painter's pen colours the text.
inline constexpr double iconSpacing = 6.0;
void drawButtonLabel(QPainter& painter, const QRectF& rect, const QIcon& icon, const QSize& iconSize,
                     const QString& text, const QFont& font);
// The width that label needs without cutting.
[[nodiscard]] double buttonLabelWidth(const QIcon& icon, const QSize& iconSize, const QString& text, const QFont& font);

} // namespace VornGlassPainting
