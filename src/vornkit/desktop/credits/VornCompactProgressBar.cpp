/*
 * Paints a thin capsule track and, over it, a capsule fill whose width is worked out from the
 * ratio and the current widget width on each paint, so a resize needs no stored geometry.
 */
#include "vornkit/desktop/credits/VornCompactProgressBar.h"

#include <QPainter>
#include <QPainterPath>

#include "vornkit/credits/ui/VornAppBudgetSummaryText.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

namespace {

constexpr int barHeight = 5;

// Half the height as radius makes the ends round: 5 pixels high gives 2.5.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    QPainterPath path;
    const double radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

} // namespace

VornCompactProgressBar::VornCompactProgressBar(double ratio, QColor tint, QWidget* parent)
    : QWidget(parent), m_ratio(ratio), m_tint(std::move(tint))
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

double VornCompactProgressBar::fillWidth() const
{
    return VornAppBudgetSummaryText::progressFillWidth(m_ratio, width());
}

QSize VornCompactProgressBar::sizeHint() const
{
    // The width is only a preference, as the expanding policy lets a layout stretch the bar; the
    // height stays fixed.
    return {120, barHeight};
}

QSize VornCompactProgressBar::minimumSizeHint() const
{
    return {8, barHeight};
}

void VornCompactProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), height());
    fillCapsule(painter, track, VornGlassTokens::surface2());
    const double fill = fillWidth();
    // With nothing to fill, the bare track remains.
    if (fill > 0)
        fillCapsule(painter, QRectF(0, 0, fill, height()), m_tint);
}
