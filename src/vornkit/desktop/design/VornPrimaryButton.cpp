/*
 * Draws a white button whose press is animated through one progress value, 0 at rest and 1 when
 * pressed. The pressed and released signals start the animation towards either end, its value
 * changes store the progress and ask for a repaint, and paintEvent derives scale and fill opacity
 * from it. The widget's geometry stays the same throughout, so the layout around it does not move.
 */
#include "vornkit/desktop/design/VornPrimaryButton.h"

#include <QPainter>

#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

VornPrimaryButton::VornPrimaryButton(const QString& text, QWidget* parent)
    : VornDesignButton(text, horizontalPadding, verticalPadding, parent)
{
    QFont buttonFont = font();
    buttonFont.setPointSizeF(fontPointSize * VornGlassTokens::qtPointsPerDesignPoint);
    buttonFont.setWeight(QFont::DemiBold);
    setFont(buttonFont);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_animation.setDuration(pressDurationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
    connect(this, &QPushButton::pressed, this, [this] { animateTo(1); });
    connect(this, &QPushButton::released, this, [this] { animateTo(0); });
}

void VornPrimaryButton::animateTo(double target)
{
    m_animation.stop();
    // Starting from the current progress avoids a jump when the direction changes midway: a
    // release at 0.4 runs from 0.4 back to 0, over the full duration.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.start();
}

double VornPrimaryButton::currentScale() const noexcept
{
    // Linear between 1 at rest and pressedScale at progress 1; at progress 0.5 it lies halfway.
    return 1.0 + (pressedScale - 1.0) * m_progress;
}

double VornPrimaryButton::currentFillOpacity() const noexcept
{
    return restingFillOpacity + (pressedFillOpacity - restingFillOpacity) * m_progress;
}

void VornPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF bounds = QRectF(rect());
    const double scale = currentScale();
    // Moving the centre to the origin before scaling, and back after it, makes the button scale
    // about its middle. Ground, ring and label all follow, since they are drawn under this
    // transform.
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    QColor fill(Qt::white);
    fill.setAlphaF(static_cast<float>(currentFillOpacity()));
    painter.fillPath(VornGlassPainting::roundedRect(bounds, cornerRadius), fill);
    if (showsFocusRing()) {
        QColor ring(Qt::black);
        ring.setAlphaF(0.35F);
        painter.setPen(QPen(ring, 1.0));
        // No brush has been set on this painter, so the path is just outlined and the fill beneath
        // stays visible.
        painter.drawPath(VornGlassPainting::roundedRect(bounds.adjusted(2.5, 2.5, -2.5, -2.5), cornerRadius - 2.5));
    }

    QColor ink(Qt::black);
    ink.setAlphaF(static_cast<float>(textOpacity));
    paintLabel(painter, labelRect(bounds), ink);
}
