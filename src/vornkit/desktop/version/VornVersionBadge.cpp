/*
 * Draws a version text inside a rounded capsule and sizes itself to fit that text. text() chooses
 * the wording from the stored version and the build flag, and both sizeHint and paintEvent use it
 * with the same font, so the space measured matches what is drawn. setVersion replaces both values
 * and asks for a new layout and repaint.
 */
#include "vornkit/desktop/version/VornVersionBadge.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "vornkit/desktop/design/VornGlassTokens.h"

namespace {

QFont badgeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(VornVersionBadge::fontPointSize * VornGlassTokens::qtPointsPerDesignPoint);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

VornVersionBadge::VornVersionBadge(VornAppVersion version, bool showBuild, QWidget* parent)
    : QWidget(parent), m_version(std::move(version)), m_showBuild(showBuild)
{
    setFont(badgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The capsule does not reach the corners of the widget, so what lies behind has to show
    // through there.
    setAttribute(Qt::WA_TranslucentBackground);
}

QString VornVersionBadge::text() const
{
    return QString::fromStdString(m_showBuild ? m_version.detailedDisplay() : m_version.tag());
}

void VornVersionBadge::setVersion(VornAppVersion version, bool showBuild)
{
    m_version = std::move(version);
    m_showBuild = showBuild;
    // The size policy is fixed, so a longer text would be cut unless the layout is told to ask for
    // the size hint again; update alone only repaints.
    updateGeometry();
    update();
}

QSize VornVersionBadge::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounds up, so a fractional width such as 61.2 becomes 62 and the last character keeps its
    // room.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * horizontalPadding)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding)));
}

QSize VornVersionBadge::minimumSizeHint() const
{
    return sizeHint();
}

void VornVersionBadge::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const double radius = bounds.height() / 2;

    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, VornGlassTokens::surface2());

    // The outline lies inside the shape: its 1-point stroke is centred half a point in from the edge.
    const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    // Takes its radius from the inset height: a badge 20 high has a fill radius of 10 and an
    // outline radius of 9.5, which keeps the two curves parallel.
    QPainterPath outline;
    outline.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    painter.setPen(QPen(VornGlassTokens::borderSubtle(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    painter.setPen(VornGlassTokens::textSecondary());
    painter.setFont(font());
    painter.drawText(bounds.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding),
                     Qt::AlignCenter, text());
}
