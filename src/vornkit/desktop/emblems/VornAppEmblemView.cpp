/*
 * Shows an app's emblem by fetching a rendered image and scaling it into a centred square. The
 * widget fixes its size once from the requested points, and its paint event passes its own
 * rectangle and text colour to the static paintEmblem, which other widgets can call with their own
 * painter.
 */
#include "vornkit/desktop/emblems/VornAppEmblemView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "vornkit/desktop/emblems/VornEmblemRenderer.h"

namespace {

constexpr double fixedScale = 2;

// The side in whole points, bounded like the image behind it: not a number or below 1 gives the smallest
// emblem, anything above the largest image the largest.
int sidePixels(double size)
{
    // NaN is tested by name because it compares false with everything. The upper bound is applied
    // before the cast, since converting NaN or a huge value to int is undefined; 16.2 gives 17.
    if (std::isnan(size) || size < 1) {
        return static_cast<int>(VornEmblemRenderer::minimumPointSize);
    }
    return static_cast<int>(std::ceil(std::min(size, static_cast<double>(VornEmblemRenderer::maximumPixelSize))));
}

} // namespace

VornAppEmblemView::VornAppEmblemView(VornAppIdentity app, double size, bool asTemplate, QWidget* parent)
    : QWidget(parent), m_app(app), m_size(size), m_asTemplate(asTemplate)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString::fromUtf8(VornAppIdentities::rawValue(app).data(),
                                        static_cast<qsizetype>(VornAppIdentities::rawValue(app).size())));
    setFixedSize(sizeHint());
}

QSize VornAppEmblemView::sizeHint() const
{
    const int side = sidePixels(m_size);
    return {side, side};
}

void VornAppEmblemView::paintEmblem(QPainter& painter, const QRectF& target, VornAppIdentity app, double size,
                                    bool asTemplate, const QColor& tint)
{
    QImage emblem = VornEmblemRenderer::image(app, size, fixedScale, asTemplate);
    if (emblem.isNull() || target.isEmpty()) {
        return;
    }
    if (asTemplate) {
        // At ratio 1 the tinting painter works in image pixels, matching emblem.rect(). Painting
        // detaches this QImage from data it shares, so a cached emblem keeps its colours.
        emblem.setDevicePixelRatio(1);
        QPainter tinter(&emblem);
        // SourceIn keeps the emblem's alpha and replaces its colour with the tint.
        tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tinter.fillRect(emblem.rect(), tint);
    }
    const double side = std::min(target.width(), target.height());
    // A target of 100 x 40 at the origin gives a square of side 40 starting at x 30, y 0.
    const QRectF square(target.center().x() - side / 2, target.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, emblem, QRectF(0, 0, emblem.width(), emblem.height()));
    painter.restore();
}

void VornAppEmblemView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    paintEmblem(painter, rect(), m_app, m_size, m_asTemplate, palette().color(QPalette::WindowText));
}
