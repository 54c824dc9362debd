#pragma once

#include <QColor>
#include <QHBoxLayout>

#include "vornkit/desktop/chrome/VornUnifiedTitlebarMetrics.h"
#include "vornkit/desktop/chrome/VornWindowDragArea.h"

// The bar at the top of a window's content: its row starts at the metrics' leading clearance, keeps the trailing
// and vertical paddings, is at least `minHeight` tall, and every part its widgets leave free moves the window.
class VornHeaderBar : public VornWindowDragArea {
public:
    VornHeaderBar(double minHeight, double trailingPadding, double verticalPadding, const QColor& backgroundColor,
                  QWidget* parent = nullptr);

    [[nodiscard]] QHBoxLayout* contentLayout() const noexcept { return m_layout; }
    [[nodiscard]] const VornUnifiedTitlebarMetrics& metrics() const noexcept { return m_metrics; }
    void setMetrics(const VornUnifiedTitlebarMetrics& metrics);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyMargins();

    double m_trailingPadding;
    double m_verticalPadding;
    QColor m_backgroundColor;
    VornUnifiedTitlebarMetrics m_metrics;
    QHBoxLayout* m_layout;
};
