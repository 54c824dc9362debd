/*
 * Shows a busy sign by advancing an angle on a timer that runs between a show and a hide event. A
 * tick of that timer moves the angle and asks for a repaint, which draws the arc from it. A timer
 * id of 0 means none is running, so repeated show events start no second one.
 */
#include "vornkit/desktop/design/VornArcSpinner.h"

#include <QPainter>
#include <QTimerEvent>

VornArcSpinner::VornArcSpinner(int side, const QColor& colour, double penWidth, double inset, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_colour(colour)
    , m_penWidth(penWidth)
    , m_inset(inset)
{
    setFixedSize(side, side);
}

void VornArcSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_colour, m_penWidth, Qt::SolidLine, Qt::RoundCap));
    constexpr int sixteenths = 16;
    constexpr int arcDegrees = 270;
    // Qt counts arc angles counter-clockwise, so the minus sign turns the arc clockwise: an angle
    // of 30 starts it at -480 sixteenths.
    painter.drawArc(QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset), -m_angle * sixteenths,
                    arcDegrees * sixteenths);
}

void VornArcSpinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer) {
        QWidget::timerEvent(event);
        return;
    }
    m_angle = (m_angle + stepDegrees) % 360;
    update();
}

void VornArcSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_timer == 0) {
        m_timer = startTimer(stepMs);
    }
}

void VornArcSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
}
