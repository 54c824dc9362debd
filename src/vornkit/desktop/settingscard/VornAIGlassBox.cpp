/*
 * Paints a rounded panel from a stored radius and two colours; changing the colours schedules a
 * repaint.
 */
#include "vornkit/desktop/settingscard/VornAIGlassBox.h"

#include <QPainter>
#include <QPainterPath>

VornAIGlassBox::VornAIGlassBox(double radius, QColor fill, QColor stroke, QWidget* parent)
    : QFrame(parent), m_radius(radius), m_fill(std::move(fill)), m_stroke(std::move(stroke))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void VornAIGlassBox::setColors(QColor fill, QColor stroke)
{
    m_fill = std::move(fill);
    m_stroke = std::move(stroke);
    update();
}

void VornAIGlassBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pen width of inset keeps the stroke inside the widget: on a box 100 wide it covers 0
    // to 1 and 99 to 100.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    p.fillPath(path, m_fill);
    p.setPen(QPen(m_stroke, 1));
    p.drawPath(path);
}
