#pragma once

#include <functional>

#include <QPointF>
#include <QWidget>

#include "vornkit/desktop/panels/VornCustomDragTrackingView.h"

// A handle from which a piece of a window can be dragged out and dropped elsewhere on screen. It reports when the
// pointer leaves the host window (by more than 4 pixels, after moving at least 8) and comes back, and where the
// piece was released outside.
class VornTearOffDragRegion : public QWidget, public VornCustomDragTrackingView {
public:
    static constexpr double startDistance = 8;
    static constexpr double hostMargin = 4;

    VornTearOffDragRegion(std::function<void(bool)> onTearOffStateChanged,
                          std::function<void(QPointF)> onTearOffDropped, QWidget* parent = nullptr);
    ~VornTearOffDragRegion() override;

    void setCallbacks(std::function<void(bool)> onTearOffStateChanged, std::function<void(QPointF)> onTearOffDropped);

    // Where the pointer is on screen; tests replace it.
    std::function<QPointF()> screenMouseLocationProvider;

    [[nodiscard]] bool isTracking() const noexcept { return m_isTracking; }
    [[nodiscard]] bool isOutsideHost() const noexcept { return m_isOutsideHost; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void cleanUp();

    std::function<void(bool)> m_onTearOffStateChanged;
    std::function<void(QPointF)> m_onTearOffDropped;
    bool m_isTracking = false;
    bool m_isOutsideHost = false;
    QPointF m_startScreenPoint;
    bool m_pushedCursor = false;
};
