#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace PanelTestSupport {

inline QApplication& application(const char* name)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// A mouse event delivered the way the window system would hand it to `target`.
inline bool sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons,
                      Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace PanelTestSupport
