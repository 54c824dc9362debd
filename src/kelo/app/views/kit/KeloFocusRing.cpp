/*
 * Keeps one overlay that moves from control to control with the keyboard focus. An
 * application-wide event filter sees focus arrive and hands the control to follow(), which
 * remembers it or drops it; place() then moves the overlay into that control's window and around
 * its edges. The same filter tracks the control's moves, resizes, hiding and showing. The overlay
 * ignores the mouse and takes no focus, so the control beneath works as before.
 */
#include "kelo/app/views/kit/KeloFocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include "kelo/app/views/kit/KeloPalette.h"

namespace {

constexpr int focusRingGap = 2;
constexpr double focusRingWidth = 2;
constexpr double focusRingRadius = 6;

// Goes with the window it sits in when that closes for good; the next focus change makes a new one.
QPointer<KeloFocusRing> theFocusRing;

} // namespace

void KeloFocusRing::ensureInstalled()
{
    // Does nothing without a QApplication, since no widget can exist then.
    if (theFocusRing == nullptr && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        theFocusRing = new KeloFocusRing();
}

KeloFocusRing* KeloFocusRing::instance()
{
    return theFocusRing;
}

KeloFocusRing::KeloFocusRing()
    : QWidget(nullptr)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // The focus event carries the reason; the application's focus signal does not, so both are watched.
    qApp->installEventFilter(this);
    // Covers focus going to nothing or to a control without a ring; for one that wants a ring the
    // filter has already done the work.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == nullptr || !wantsRing(now))
            follow(nullptr, Qt::OtherFocusReason);
    });
}

bool KeloFocusRing::wantsRing(const QWidget* widget)
{
    if (widget == nullptr)
        return false;
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr;
}

bool KeloFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && wantsRing(widget))
            follow(widget, static_cast<QFocusEvent*>(event)->reason());
    } else if (watched == m_target.data() &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                event->type() == QEvent::Hide || event->type() == QEvent::Show)) {
        place();
    } else if (watched == parentWidget() && event->type() == QEvent::Hide) {
        // A closing window may be deleted next; the theFocusRing leaves it first.
        m_target = nullptr;
        hide();
        setParent(nullptr);
    }
    // The filter only watches; returning true would swallow the event for the whole application.
    return false;
}

void KeloFocusRing::follow(QWidget* focus, Qt::FocusReason reason)
{
    // A mouse click also drops the ring from the control that had it before.
    if (focus == nullptr || reason == Qt::MouseFocusReason) {
        m_target = nullptr;
        hide();
        return;
    }
    m_target = focus;
    place();
}

void KeloFocusRing::place()
{
    QWidget* target = m_target.data();
    // The target is kept while hidden, so its Show event can bring the ring back.
    if (target == nullptr || !target->isVisible()) {
        hide();
        return;
    }
    QWidget* host = target->window();
    if (parentWidget() != host) {
        // Changing the parent hides a widget, which is why show() has to come after this.
        setParent(host);
    }
    const QRect area(target->mapTo(host, QPoint(0, 0)), target->size());
    // The overlay reaches 3 px past the control on each side, and the 2 px stroke takes the outer
    // part of that.
    setGeometry(area.adjusted(-focusRingGap - 1, -focusRingGap - 1, focusRingGap + 1, focusRingGap + 1));
    show();
    // Siblings added to the window later would otherwise cover the ring.
    raise();
    update();
}

void KeloFocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = KeloPalette::accent();
    colour.setAlphaF(0.9);
    painter.setPen(QPen(colour, focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen, 1 px, so the stroke is not clipped at the overlay's edge.
    const QRectF frame = QRectF(rect()).adjusted(focusRingWidth / 2, focusRingWidth / 2, -focusRingWidth / 2, -focusRingWidth / 2);
    painter.drawRoundedRect(frame, focusRingRadius, focusRingRadius);
}
