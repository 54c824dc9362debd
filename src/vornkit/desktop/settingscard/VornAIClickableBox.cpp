/*
 * Adds button behaviour to the painted glass box: mouse and keyboard input both end in the same
 * signal, and a translucent white layer shows the pressed or focused state. One pressed flag links
 * press, release and painting.
 */
#include "vornkit/desktop/settingscard/VornAIClickableBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

VornAIClickableBox::VornAIClickableBox(double radius, QColor fill, QColor stroke, const QString& accessibleName,
                                       QWidget* parent)
    : VornAIGlassBox(radius, std::move(fill), std::move(stroke), parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleName);
}

void VornAIClickableBox::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button while the left one is held clears the flag, so that click is
    // abandoned.
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void VornAIClickableBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the box cancels the click, as with ordinary buttons.
    const bool fire = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    // The flag is already cleared here, so a slot finds the box in its released state.
    if (fire) {
        emit clicked();
    }
}

void VornAIClickableBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    VornAIGlassBox::keyPressEvent(event);
}

void VornAIClickableBox::paintEvent(QPaintEvent* event)
{
    VornAIGlassBox::paintEvent(event);
    if (m_pressed || hasFocus()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Pressed takes precedence over focus, with alpha 20 against 8.
        p.setBrush(QColor(255, 255, 255, m_pressed ? 20 : 8));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
}
