/*
 * Moves a panel by its background through an event filter on the whole application, which sees
 * mouse and key events before the panel's child widgets do. A left press only arms a possible
 * drag; moves turn it into a real one once the threshold is reached, and the release ends it.
 * Escape, deactivation and hiding all abandon it through `resetDragState`. The tracking, started
 * and cursor flags are shared by these paths and must be cleared together.
 */
#include "vornkit/desktop/panels/VornDraggableFloatingPanel.h"

#include <cmath>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "vornkit/desktop/panels/VornCustomDragTrackingView.h"

namespace {

// Far outside any widget, so the release that ends a drag is never taken as a click.
constexpr double nowhere = -10000;

} // namespace

VornDraggableFloatingPanel::VornDraggableFloatingPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , screenMouseLocationProvider([] { return QPointF(QCursor::pos()); })
{
    // Mouse events reach the widget under the pointer first; the panel watches them all on the way.
    QApplication::instance()->installEventFilter(this);
}

VornDraggableFloatingPanel::~VornDraggableFloatingPanel()
{
    // Override cursors form an application-wide stack, so one pushed during a drag would outlive
    // the panel if it were not popped here.
    QApplication::instance()->removeEventFilter(this);
    if (m_pushedClosedHandCursor)
        QApplication::restoreOverrideCursor();
}

void VornDraggableFloatingPanel::resetDragState(bool notifyCancelled)
{
    // Remembered before the flags are cleared: the callback comes last and finds `isDragging()`
    // already false. A second reset then reports nothing, so Escape followed by the hide it causes
    // gives one cancellation.
    const bool hadStarted = m_didStartDragging;
    m_trackingPotentialDrag = false;
    m_didStartDragging = false;
    if (m_pushedClosedHandCursor) {
        QApplication::restoreOverrideCursor();
        m_pushedClosedHandCursor = false;
    }
    if (notifyCancelled && hadStarted && onDragCancelled)
        onDragCancelled();
}

bool VornDraggableFloatingPanel::isInteractiveControl(const QWidget* widget) const
{
    // Walks up the parents because the widget under the pointer is often an inner part, such as
    // the viewport of a text edit. The panel itself ends the walk and does not count.
    for (const QWidget* current = widget; current != nullptr && current != this; current = current->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(current) != nullptr || qobject_cast<const QTextEdit*>(current) != nullptr ||
            qobject_cast<const QPlainTextEdit*>(current) != nullptr ||
            qobject_cast<const QAbstractSlider*>(current) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(current) != nullptr ||
            dynamic_cast<const VornCustomDragTrackingView*>(current) != nullptr)
            return true;
    }
    return false;
}

bool VornDraggableFloatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The application filter also sees objects that are not widgets, and the release sent from
    // `handleMouse`; that one must pass through or it would be handled as a new release.
    if (m_sendingSynthetic || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != this)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(target, static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // The drag is cancelled before the callback, which may hide the panel. Returning true
            // keeps the key from the focused widget.
            resetDragState(true);
            if (onEscapePressed)
                onEscapePressed();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool VornDraggableFloatingPanel::handleMouse(QWidget* target, QMouseEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton)
            return false;
        // An unhandled press travels on to the parents and comes by again; tracking anew is harmless.
        resetDragState(false);
        if (isInteractiveControl(target))
            return false;
        m_trackingPotentialDrag = true;
        // Both starting points are kept in screen terms. Positions relative to a widget would
        // shift as the panel moves under the pointer.
        m_dragStartScreenPoint = screenMouseLocationProvider();
        m_dragStartWindowOrigin = pos();
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_trackingPotentialDrag || !event->buttons().testFlag(Qt::LeftButton))
            return false;
        // Measured from the press, not from the last move, so rounding errors do not add up.
        const QPointF delta = screenMouseLocationProvider() - m_dragStartScreenPoint;
        const QPoint offset = delta.toPoint();
        if (m_didStartDragging) {
            move(m_dragStartWindowOrigin + offset);
            if (onDragMoved)
                onDragMoved(frameGeometry());
            return true;
        }
        // A move of (3, 2) is about 3.6 pixels and stays a click; (3, 3) is about 4.2 and starts
        // the drag. The panel then jumps by the full offset, so the pointer keeps its place on it.
        if (std::hypot(delta.x(), delta.y()) >= dragThreshold) {
            m_didStartDragging = true;
            if (!m_pushedClosedHandCursor) {
                QApplication::setOverrideCursor(Qt::ClosedHandCursor);
                m_pushedClosedHandCursor = true;
            }
            move(m_dragStartWindowOrigin + offset);
            if (onDragBegan)
                onDragBegan(frameGeometry());
            if (onDragMoved)
                onDragMoved(frameGeometry());
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (event->button() != Qt::LeftButton)
            return false;
        // The threshold was not reached, so the release goes on to the control as an ordinary
        // click.
        if (!m_didStartDragging) {
            m_trackingPotentialDrag = false;
            return false;
        }
        // Read before the release below is delivered, since its handlers could move the panel. The
        // flags are cleared first too, so those handlers see no drag under way.
        const QPoint origin = pos();
        m_trackingPotentialDrag = false;
        m_didStartDragging = false;
        if (m_pushedClosedHandCursor) {
            QApplication::restoreOverrideCursor();
            m_pushedClosedHandCursor = false;
        }
        // The control that saw the press still gets its release, but far away, so it does not click.
        QMouseEvent away(QEvent::MouseButtonRelease, QPointF(nowhere, nowhere), QPointF(nowhere, nowhere),
                         Qt::LeftButton, Qt::NoButton, event->modifiers());
        m_sendingSynthetic = true;
        QApplication::sendEvent(target, &away);
        m_sendingSynthetic = false;
        if (onDragEnded)
            onDragEnded(origin);
        return true;
    }
    default:
        return false;
    }
}

void VornDraggableFloatingPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        resetDragState(true);
        // Hiding an active panel can also deactivate it; the visibility test keeps that from being
        // reported as a loss of focus.
        if (isVisible() && onResignActive)
            onResignActive();
    }
}

void VornDraggableFloatingPanel::hideEvent(QHideEvent* event)
{
    resetDragState(true);
    QWidget::hideEvent(event);
}
