#pragma once

#include <functional>

#include <QPointF>
#include <QRect>
#include <QWidget>

class QMouseEvent;

// A frameless panel kept above other windows that the user moves by dragging anywhere on its background, while
// text fields, sliders, scroll bars and self-tracking widgets inside it keep their own drags. A drag starts after
// the pointer moved 4 pixels; releasing it never clicks the control underneath.
class VornDraggableFloatingPanel : public QWidget {
public:
    static constexpr double dragThreshold = 4;

    explicit VornDraggableFloatingPanel(QWidget* parent = nullptr);
    ~VornDraggableFloatingPanel() override;

    std::function<void()> onEscapePressed;
    // The panel's frame when a background drag starts, and after every step of it (the first included).
    std::function<void(const QRect&)> onDragBegan;
    std::function<void(const QRect&)> onDragMoved;
    // The panel's top-left corner when the drag ends with a release.
    std::function<void(const QPoint&)> onDragEnded;
    // A started drag was abandoned: Escape, losing focus, being hidden.
    std::function<void()> onDragCancelled;
    // Where the pointer is on screen; tests replace it.
    std::function<QPointF()> screenMouseLocationProvider;
    // Told when the panel stops being the active window.
    std::function<void()> onResignActive;

    [[nodiscard]] bool isDragging() const noexcept { return m_didStartDragging; }
    // Ends any drag; with `notifyCancelled` a started one reports its cancellation.
    virtual void resetDragState(bool notifyCancelled);

    // Whether a press on `widget` belongs to a control that drags by itself.
    [[nodiscard]] bool isInteractiveControl(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool handleMouse(QWidget* target, QMouseEvent* event);

    bool m_trackingPotentialDrag = false;
    bool m_didStartDragging = false;
    bool m_pushedClosedHandCursor = false;
    bool m_sendingSynthetic = false;
    QPointF m_dragStartScreenPoint;
    QPoint m_dragStartWindowOrigin;
};
