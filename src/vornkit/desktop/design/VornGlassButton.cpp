#include "vornkit/desktop/design/VornGlassButton.h"

#include <cmath>

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

VornGlassButton::VornGlassButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    QFont buttonFont = font();
    buttonFont.setPointSizeF(fontPointSize * VornGlassTokens::qtPointsPerDesignPoint);
    buttonFont.setWeight(QFont::Medium);
    setFont(buttonFont);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VornGlassButton::setActive(bool active)
{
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

QSize VornGlassButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(
                std::ceil(VornGlassPainting::buttonLabelWidth(icon(), iconSize(), text(), font()) + 2 * horizontalPadding)),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

QSize VornGlassButton::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")) + 2 * horizontalPadding)),
            sizeHint().height()};
}

void VornGlassButton::paintEvent(QPaintEvent*)
{
    const Appearance look = appearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(isEnabled() ? look.opacity : look.opacity * 0.5);
    const QRectF bounds = QRectF(rect());
    VornGlassPainting::fillWithHairline(painter, bounds, cornerRadius, look.fill, look.hairline);
    if (hasFocus() && m_keyboardFocus) {
        // Keyboard focus shows as a second, inner ring so the hairline keeps its meaning.
        painter.setPen(QPen(VornGlassTokens::textMuted(), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(VornGlassPainting::roundedRect(bounds.adjusted(2.5, 2.5, -2.5, -2.5), cornerRadius - 2.5));
    }
    const QRectF textRect = bounds.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter.setPen(VornGlassTokens::textPrimary());
    VornGlassPainting::drawButtonLabel(painter, textRect, icon(), iconSize(), text(), font());
}

void VornGlassButton::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QPushButton::focusInEvent(event);
}

void VornGlassButton::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    QPushButton::focusOutEvent(event);
}
