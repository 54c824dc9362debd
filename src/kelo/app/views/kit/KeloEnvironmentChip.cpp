/*
 * Draws a clickable environment tag whose selected look is set from outside. A click gives the
 * usual button signal but does not alter the selection; the owner answers it by calling
 * setSelected(). Painting goes from the ground to the hairline, the focus outline and the tag.
 */
#include "kelo/app/views/kit/KeloEnvironmentChip.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

KeloEnvironmentChip::KeloEnvironmentChip(const QString& tag, const QColor& colour, QWidget* parent)
    : QAbstractButton(parent)
    , m_colour(colour)
{
    setText(tag);
    setAccessibleName(tag);
    // Selection lives in m_selected, apart from the button's own checked state, so a click cannot
    // toggle it.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    // The chip is reached with Tab; a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setFont(KeloStudioStyle::font(10, QFont::Bold, true));
}

void KeloEnvironmentChip::setSelected(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        update();
    }
}

QSize KeloEnvironmentChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The extra room is 8 px left and right and 4 px above and below the tag.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 16)),
            static_cast<int>(std::ceil(metrics.height() + 8))};
}

void KeloEnvironmentChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? m_colour : KeloStudioStyle::withOpacity(m_colour, 0.14));
    painter.drawPath(VornGlassPainting::capsule(bounds));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(KeloStudioStyle::withOpacity(m_colour, 0.38), 0.75));
    painter.drawPath(VornGlassPainting::capsule(bounds.adjusted(0.375, 0.375, -0.375, -0.375)));
    if (hasFocus()) {
        painter.setPen(QPen(VornGlassTokens::textPrimary(), 1));
        // Drawn 1.5 px in with a 1 px pen, the outline covers 1 to 2 px from the edge and so
        // clears the hairline, which ends at 0.75.
        painter.drawPath(VornGlassPainting::capsule(bounds.adjusted(1.5, 1.5, -1.5, -1.5)));
    }
    painter.setFont(font());
    // On a chip filled with its own colour the tag would vanish, so it turns black.
    painter.setPen(m_selected ? QColor(Qt::black) : m_colour);
    painter.drawText(bounds, Qt::AlignCenter, text());
}
