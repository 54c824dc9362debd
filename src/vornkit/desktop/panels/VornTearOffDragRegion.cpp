/*
 * Turns a press, move and release on a handle widget into two callbacks: one for crossing the host
 * window's border, one for a drop outside it. The press records the start point, moves update the
 * outside flag, and the release clears the drag state before reporting the drop. Pointer positions
 * come from one replaceable provider in screen coordinates, because the drag leaves the widget.
 */
#include "vornkit/desktop/panels/VornTearOffDragRegion.h"

#include <cmath>
#include <utility>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

VornTearOffDragRegion::VornTearOffDragRegion(std::function<void(bool)> onTearOffStateChanged,
                                             std::function<void(QPointF)> onTearOffDropped, QWidget* parent)
    : QWidget(parent)
    , screenMouseLocationProvider([] { return QPointF(QCursor::pos()); })
    , m_onTearOffStateChanged(std::move(onTearOffStateChanged))
    , m_onTearOffDropped(std::move(onTearOffDropped))
{
    setCursor(Qt::OpenHandCursor);
}

VornTearOffDragRegion::~VornTearOffDragRegion()
{
    // The override cursor is application-wide, so a handle destroyed in mid-drag must pop the one
    // it pushed.
    if (m_pushedCursor)
        QApplication::restoreOverrideCursor();
}

void VornTearOffDragRegion::setCallbacks(std::function<void(bool)> onTearOffStateChanged,
                                         std::function<void(QPointF)> onTearOffDropped)
{
    m_onTearOffStateChanged = std::move(onTearOffStateChanged);
    m_onTearOffDropped = std::move(onTearOffDropped);
}

void VornTearOffDragRegion::mousePressEvent(QMouseEvent* event)
{
    m_isTracking = true;
    m_isOutsideHost = false;
    m_startScreenPoint = screenMouseLocationProvider();
    event->accept();
}

void VornTearOffDragRegion::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_isTracking || window() == nullptr)
        return;
    const QRect host = window()->frameGeometry();
    const QPointF location = screenMouseLocationProvider();
    const QPointF moved = location - m_startScreenPoint;
    // Movement is the straight distance from the press: (6, 6) gives about 8.5 and starts the
    // drag, (5, 5) gives about 7.1 and does not.
    if (std::hypot(moved.x(), moved.y()) < startDistance)
        return;
    // Override cursors stack, so the flag ensures one push per drag to match the single restore.
    if (!m_pushedCursor) {
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        m_pushedCursor = true;
    }
    // A host spanning x 100 to 500 becomes 96 to 504, which keeps small wobbles at the border from
    // toggling the state.
    const QRectF grown = QRectF(host).adjusted(-hostMargin, -hostMargin, hostMargin, hostMargin);
    const bool outside = !grown.contains(location);
    // The callback runs on a change of side, not on each move.
    if (outside != m_isOutsideHost) {
        m_isOutsideHost = outside;
        if (m_onTearOffStateChanged)
            m_onTearOffStateChanged(outside);
    }
}

void VornTearOffDragRegion::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_isTracking)
        return;
    // Both values are taken first because cleanUp() resets the flag and runs a callback. The
    // listener therefore hears `false` before it hears of the drop.
    const bool wasOutside = m_isOutsideHost;
    const QPointF location = screenMouseLocationProvider();
    cleanUp();
    if (wasOutside && m_onTearOffDropped)
        m_onTearOffDropped(location);
}

void VornTearOffDragRegion::cleanUp()
{
    m_isTracking = false;
    if (m_isOutsideHost) {
        m_isOutsideHost = false;
        if (m_onTearOffStateChanged)
            m_onTearOffStateChanged(false);
    }
    if (m_pushedCursor) {
        QApplication::restoreOverrideCursor();
        m_pushedCursor = false;
    }
}
