/*
 * Turns left-button presses on the widget into a system window move and left double-clicks into a
 * window action. Other buttons go to the base class. The double-click preference is asked for at
 * each double-click, so a changed setting applies at once.
 */
#include "vornkit/desktop/chrome/VornWindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

VornWindowDragArea::VornWindowDragArea(QWidget* parent)
    : QWidget(parent)
{
}

void VornWindowDragArea::performDoubleClick(QWidget& window, VornTitlebarDoubleClickAction action)
{
    switch (action) {
    case VornTitlebarDoubleClickAction::zoom:
        if (window.isMaximized())
            window.showNormal();
        else
            window.showMaximized();
        return;
    case VornTitlebarDoubleClickAction::minimize:
        window.showMinimized();
        return;
    case VornTitlebarDoubleClickAction::none:
        return;
    }
}

bool VornWindowDragArea::startWindowMove(QWidget& widget)
{
    // The handle is null until the window has a native counterpart, and that case returns false.
    QWindow* handle = widget.window()->windowHandle();
    return handle != nullptr && handle->startSystemMove();
}

void VornWindowDragArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || window() == nullptr) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepting the event keeps it from travelling on to the parent widget.
    event->accept();
    startWindowMove(*this);
}

void VornWindowDragArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // This local keeps the string alive while the mapping reads it through a view.
    const auto preference = doubleClickPreference ? doubleClickPreference() : std::nullopt;
    performDoubleClick(*window(), vornTitlebarDoubleClickAction(preference));
}
