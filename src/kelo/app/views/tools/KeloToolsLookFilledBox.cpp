/*
 * Paints a rounded fill behind whatever its owner lays out on it. The setters store a value and
 * request a repaint, and paintEvent reads the stored state, so several changes in a row can end in
 * a single paint.
 */
#include "kelo/app/views/tools/KeloToolsLookFilledBox.h"

#include <QPainter>

#include "vornkit/desktop/design/VornGlassPainting.h"

namespace KeloToolsLook {

FilledBox::FilledBox(QColor fill, double cornerRadius, QWidget* parent)
    : QWidget(parent), m_fill(std::move(fill)), m_cornerRadius(cornerRadius)
{
}

void FilledBox::setFill(QColor fill)
{
    m_fill = std::move(fill);
    update();
}

void FilledBox::setBorder(QColor border)
{
    m_border = std::move(border);
    update();
}

void FilledBox::setCapsule(bool capsule)
{
    m_capsule = capsule;
    update();
}

void FilledBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Worked out at paint time so that it follows a resize: a capsule 20 high gets radius 10.
    const double radius = m_capsule ? bounds.height() / 2 : m_cornerRadius;
    VornGlassPainting::fillWithHairline(painter, bounds, radius, m_fill, m_border);
}

} // namespace KeloToolsLook
