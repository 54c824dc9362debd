/*
 * Turns a ring of twelve fading ticks: a timer owned by the widget advances one angle and requests
 * a repaint, and paintEvent places the ticks from that angle.
 */
#include "vornkit/desktop/status/VornStatusSpinner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QTimer>

VornStatusSpinner::VornStatusSpinner(QColor color, int diameter, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter), m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make one turn in 960 ms; the modulo keeps the angle
        // below 360.
        m_angle = (m_angle + 30) % 360;
        update();
    });
    m_timer->start();
}

void VornStatusSpinner::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double r = m_diameter * 0.36;
    for (int i = 0; i < 12; ++i) {
        const double angle = (m_angle + i * 30) * std::numbers::pi / 180;
        QColor tick = m_color;
        // Opacity climbs from 0.15 at i = 0 to 1.0 at i = 11, so the brightest tick leads the
        // turn.
        tick.setAlphaF(static_cast<float>(0.15 + 0.85 * i / 11.0));
        painter.setPen(QPen(tick, std::max(1.2, m_diameter * 0.1), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() + r * 0.55 * std::cos(angle), c.y() + r * 0.55 * std::sin(angle)),
                         QPointF(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle)));
    }
}
