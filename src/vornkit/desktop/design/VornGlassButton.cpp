/*
 * Paints the glass button from two inputs, the active flag and the pressed state, which
 * appearanceFor turns into fill, hairline and opacity. The constructor sets the font that the base
 * class later measures for its size hints. Painting goes from ground to focus ring to label, so
 * the label ends up on top.
 */
#include "vornkit/desktop/design/VornGlassButton.h"

#include <QPainter>

#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

VornGlassButton::VornGlassButton(const QString& text, QWidget* parent)
    : VornDesignButton(text, horizontalPadding, verticalPadding, parent)
{
    QFont buttonFont = font();
    // 12.5 design points become 9.375 Qt points.
    buttonFont.setPointSizeF(fontPointSize * VornGlassTokens::qtPointsPerDesignPoint);
    buttonFont.setWeight(QFont::Medium);
    setFont(buttonFont);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VornGlassButton::setActive(bool active)
{
    // An unchanged state returns early and costs no repaint.
    if (m_active == active)
        return;
    m_active = active;
    update();
}

VornGlassButton::Appearance VornGlassButton::appearanceFor(bool active, bool pressed)
{
    return {active ? VornGlassTokens::surface3() : VornGlassTokens::surface2(),
            active ? VornGlassTokens::borderStrong() : VornGlassTokens::borderSubtle(),
            pressed ? pressedOpacity : 1.0};
}

void VornGlassButton::paintEvent(QPaintEvent*)
{
    const Appearance look = appearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Disabling halves whatever opacity the look has, and it applies to ground, ring and label
    // alike.
    painter.setOpacity(isEnabled() ? look.opacity : look.opacity * 0.5);
    const QRectF bounds = QRectF(rect());
    VornGlassPainting::fillWithHairline(painter, bounds, cornerRadius, look.fill, look.hairline);
    if (showsFocusRing()) {
        // Keyboard focus shows as a second, inner ring so the hairline keeps its meaning.
        painter.setPen(QPen(VornGlassTokens::textMuted(), 1.0));
        painter.setBrush(Qt::NoBrush);
        // The one-wide pen covers 2 to 3 inside the edge; reducing the radius from 8 to 5.5 keeps
        // both corners concentric.
        painter.drawPath(VornGlassPainting::roundedRect(bounds.adjusted(2.5, 2.5, -2.5, -2.5), cornerRadius - 2.5));
    }
    paintLabel(painter, labelRect(bounds), VornGlassTokens::textPrimary());
}
