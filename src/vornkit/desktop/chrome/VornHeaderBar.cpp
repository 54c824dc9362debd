/*
 * Keeps a row layout inside margins worked out from the title-bar metrics and the fixed paddings,
 * and paints a flat background behind it. New metrics only move the left margin.
 */
#include "vornkit/desktop/chrome/VornHeaderBar.h"

#include <cmath>

#include <QPainter>

VornHeaderBar::VornHeaderBar(double minHeight, double trailingPadding, double verticalPadding,
                             const QColor& backgroundColor, QWidget* parent)
    : VornWindowDragArea(parent)
    , m_trailingPadding(trailingPadding)
    , m_verticalPadding(verticalPadding)
    , m_backgroundColor(backgroundColor)
    , m_layout(new QHBoxLayout(this))
{
    // Rounded up so the bar is never shorter than asked: 51.2 becomes 52.
    setMinimumHeight(static_cast<int>(std::ceil(minHeight)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Applies the default metrics, a left margin of 93, which is why setMetrics may skip values
    // equal to the current ones.
    applyMargins();
}

void VornHeaderBar::setMetrics(const VornUnifiedTitlebarMetrics& metrics)
{
    if (metrics == m_metrics)
        return;
    m_metrics = metrics;
    applyMargins();
}

void VornHeaderBar::applyMargins()
{
    const int vertical = static_cast<int>(std::lround(m_verticalPadding));
    m_layout->setContentsMargins(static_cast<int>(std::ceil(m_metrics.leadingClearance)), vertical,
                                 static_cast<int>(std::lround(m_trailingPadding)), vertical);
}

void VornHeaderBar::paintEvent(QPaintEvent*)
{
    // A fully transparent colour leaves whatever lies behind the bar visible.
    if (m_backgroundColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
}
