/*
 * Paints a window's ground as a diagonal gradient with a glow over its top-left corner, and keeps
 * itself fitted behind its parent's content. An event filter on the parent passes on size changes.
 * Repaints take one of two paths: either gradient and glow are painted afresh where exposed, or
 * the corner is copied from a kept pixmap that already holds both. That pixmap is made on demand
 * in paintEvent and dropped on a palette change, on hiding or when keeping is switched off.
 */
#include "vornkit/desktop/design/VornGroundBackground.h"

#include <cmath>

#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QRegion>

#include "vornkit/desktop/design/VornGlassPainting.h"

namespace {

QLinearGradient groundGradient(const QRectF& rect, VornProductPalette palette)
{
    const VornGroundStops stops = VornProductPalettes::groundStops(palette);
    QLinearGradient ground(rect.topLeft(), rect.bottomRight());
    ground.setColorAt(0.0, stops.topLeft);
    ground.setColorAt(0.5, stops.middle);
    ground.setColorAt(1.0, stops.bottomRight);
    return ground;
}

// The glow fades to transparent white, so the fade never greys the ground.
QRadialGradient glowGradient(const QRectF& rect)
{
    QRadialGradient glow(rect.topLeft(), VornGroundBackground::glowEndRadius);
    QColor glowColour(Qt::white);
    glowColour.setAlphaF(static_cast<float>(VornGroundBackground::glowOpacity));
    QColor clear(Qt::white);
    clear.setAlpha(0);
    glow.setColorAt(0.0, glowColour);
    // Full strength holds up to 20 / 520, about 0.038 of the radius, and fades from there to the
    // end.
    glow.setColorAt(VornGroundBackground::glowStartRadius / VornGroundBackground::glowEndRadius, glowColour);
    glow.setColorAt(1.0, clear);
    return glow;
}

} // namespace

VornGroundBackground::VornGroundBackground(VornProductPalette palette, QWidget* parent)
    : QWidget(parent)
    , m_palette(palette)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear the area before an opaque paint event, so paintEvent has to cover every
    // exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    if (parent != nullptr) {
        // The filter sees the parent's resizes without the parent's class having to take part.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        lower();
    }
}

void VornGroundBackground::setPalette(VornProductPalette palette)
{
    m_palette = palette;
    // The kept pixmap has the old palette's gradient in it, and the check in paintEvent compares
    // just size and pixel ratio, so it would not notice the change.
    forgetGlowDrawing();
    update();
}

void VornGroundBackground::setKeepsGlowDrawing(bool keeps)
{
    m_keepsGlowDrawing = keeps;
    if (!keeps)
        forgetGlowDrawing();
}

void VornGroundBackground::forgetGlowDrawing()
{
    m_glowDrawn = QPixmap();
    m_glowDrawnFor = QSize();
}

bool VornGroundBackground::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        lower();
    }
    // The base filter lets the event through, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void VornGroundBackground::paint(QPainter& painter, const QRectF& rect, VornProductPalette palette)
{
    painter.save();
    painter.fillRect(rect, groundGradient(rect, palette));
    painter.fillRect(rect, glowGradient(rect));
    painter.restore();
}

QRect VornGroundBackground::glowBox() const
{
    // Beyond its radius the glow is fully transparent; a pixel of margin keeps every pixel its edge touches.
    const int reach = static_cast<int>(std::ceil(glowEndRadius)) + 1;
    // The reach is 521, so a ground of 300 by 800 has a box of 300 by 521. The box starts at the
    // widget's origin.
    return rect() & QRect(0, 0, reach, reach);
}

void VornGroundBackground::paintEvent(QPaintEvent* event)
{
    const QRectF whole(rect());
    const QRect box = glowBox();
    // Spans the whole widget, not the exposed area, so partial repaints join up with what is
    // already on screen.
    const QLinearGradient ground = groundGradient(whole, m_palette);
    if (!m_keepsGlowDrawing) {
        QPainter painter(this);
        const QRadialGradient glow = glowGradient(whole);
        for (const QRect& area : event->region()) {
            // The ground goes first because the translucent glow blends over it.
            VornGlassPainting::fillRectInBands(painter, area, ground);
            const QRect lit = area & box;
            if (!lit.isEmpty())
                VornGlassPainting::fillRectInBands(painter, lit, glow);
        }
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Forgetting leaves an invalid size here, which equals no widget size and so forces a new
    // drawing. The full size counts even if the box stays the same, because the gradient stretches
    // with the widget.
    if (m_glowDrawnFor != size() || m_glowDrawn.devicePixelRatio() != ratio) {
        m_glowDrawn = QPixmap((QSizeF(box.size()) * ratio).toSize());
        m_glowDrawn.setDevicePixelRatio(ratio);
        QPainter glow(&m_glowDrawn);
        // Painted with the full rect so the gradient matches the part outside the box; the
        // pixmap's edge cuts off the rest.
        paint(glow, whole, m_palette);
        m_glowDrawnFor = size();
    }
    // The glow, the costly part, is copied from the drawing of its box; elsewhere the ground is the gradient alone.
    QPainter painter(this);
    for (const QRect& area : event->region()) {
        const QRect lit = area & box;
        // As the box starts at the origin, the same point serves as place in the widget and in the
        // pixmap.
        if (!lit.isEmpty())
            VornGlassPainting::drawPixmapInBands(painter, lit, m_glowDrawn, lit.topLeft());
        // The remainder can be several rectangles, for example a strip to the right of the box and
        // one below it.
        for (const QRect& unlit : QRegion(area).subtracted(box))
            VornGlassPainting::fillRectInBands(painter, unlit, ground);
    }
}

void VornGroundBackground::hideEvent(QHideEvent* event)
{
    // A hidden ground keeps no drawing in memory.
    forgetGlowDrawing();
    QWidget::hideEvent(event);
}
