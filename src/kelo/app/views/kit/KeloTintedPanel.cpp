/*
 * Paints the widget's whole area in one colour, rounded or square by the corner radius, and then
 * an optional one-pixel line along the bottom.
 */
#include "kelo/app/views/kit/KeloTintedPanel.h"

#include <QPainter>

#include "vornkit/desktop/design/VornGlassPainting.h"

KeloTintedPanel::KeloTintedPanel(const QColor& fill, double cornerRadius, std::optional<QColor> bottomHairline,
                                 QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_cornerRadius(cornerRadius)
    , m_bottomHairline(std::move(bottomHairline))
{
}

void KeloTintedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    if (m_cornerRadius > 0) {
        painter.drawPath(VornGlassPainting::roundedRect(QRectF(rect()), m_cornerRadius));
    } else {
        painter.drawRect(rect());
    }
    // Painted after the fill, which would otherwise cover it; at a height of 40 the line takes the
    // row from y 39 to 40.
    if (m_bottomHairline) {
        painter.fillRect(QRectF(0, height() - 1, width(), 1), *m_bottomHairline);
    }
}
