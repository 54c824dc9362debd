#include "vornkit/desktop/design/VornGroundBackground.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

VornGroundBackground::VornGroundBackground(VornProductPalette palette, QWidget* parent)
    : QWidget(parent)
    , m_palette(palette)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    if (parent != nullptr) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        lower();
    }
}

void VornGroundBackground::setPalette(VornProductPalette palette)
{
    m_palette = palette;
    m_drawn = QPixmap();
    update();
}

bool VornGroundBackground::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        lower();
    }
    return QWidget::eventFilter(watched, event);
}

void VornGroundBackground::paint(QPainter& painter, const QRectF& rect, VornProductPalette palette)
{
    painter.save();
    const VornGroundStops stops = VornProductPalettes::groundStops(palette);
    QLinearGradient ground(rect.topLeft(), rect.bottomRight());
    ground.setColorAt(0.0, stops.topLeft);
    ground.setColorAt(0.5, stops.middle);
    ground.setColorAt(1.0, stops.bottomRight);
    painter.fillRect(rect, ground);

    // The glow fades to transparent white, so the fade never greys the ground.
    QRadialGradient glow(rect.topLeft(), glowEndRadius);
    QColor glowColour(Qt::white);
    glowColour.setAlphaF(static_cast<float>(glowOpacity));
    QColor clear(Qt::white);
    clear.setAlpha(0);
    glow.setColorAt(0.0, glowColour);
    glow.setColorAt(glowStartRadius / glowEndRadius, glowColour);
    glow.setColorAt(1.0, clear);
    painter.fillRect(rect, glow);
    painter.restore();
}

void VornGroundBackground::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_drawn.size() != pixels || m_drawn.devicePixelRatio() != ratio) {
        m_drawn = QPixmap(pixels);
        m_drawn.setDevicePixelRatio(ratio);
        QPainter ground(&m_drawn);
        paint(ground, QRectF(rect()), m_palette);
    }
    QPainter painter(this);
    for (const QRect& area : event->region()) {
        painter.drawPixmap(QRectF(area), m_drawn, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    }
}

void VornGroundBackground::hideEvent(QHideEvent* event)
{
    // A hidden ground keeps no window-sized copy in memory.
    m_drawn = QPixmap();
    QWidget::hideEvent(event);
}
