/*
 * Paints a titled value above a thin horizontal bar that is filled in proportion to a fraction.
 * The constructor stores the texts, fraction and tint, and painting reads them back without
 * changing them. The size hint and the paint code measure with the same two fonts and the same
 * offsets, so a change to the fonts, the gap or the bar height in one has to be made in the other.
 */
#include "vornkit/desktop/status/VornVirtualMemoryGauge.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "vornkit/desktop/status/VornStatusColors.h"
#include "vornkit/desktop/status/VornStatusGeometry.h"
#include "vornkit/desktop/status/VornStatusParts.h"

namespace {

namespace Colors = VornStatusColors;
namespace Geometry = VornStatusGeometry;

} // namespace

VornVirtualMemoryGauge::VornVirtualMemoryGauge(QString title, QString value, double fraction, QColor tint,
                                               QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_value(std::move(value)), m_fraction(fraction), m_tint(std::move(tint))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reads the members, because the title and value parameters have already been moved from.
    setAccessibleName(m_title + QStringLiteral(": ") + m_value);
}

double VornVirtualMemoryGauge::fillWidth() const
{
    return Geometry::gaugeFillWidth(m_fraction, width());
}

QSize VornVirtualMemoryGauge::sizeHint() const
{
    const QFontMetricsF titleMetrics(VornStatusParts::font(10, QFont::Bold));
    const QFontMetricsF valueMetrics(VornStatusParts::font(10.5, QFont::DemiBold, true));
    const double line = std::max(titleMetrics.height(), valueMetrics.height());
    const double width = titleMetrics.horizontalAdvance(m_title) + 8 + valueMetrics.horizontalAdvance(m_value);
    // Text line, a gap of 5 and a bar of 6, rounded up so that a fractional font height does not
    // cut off the bar.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(line + 5 + 6))};
}

QSize VornVirtualMemoryGauge::minimumSizeHint() const
{
    // The width may shrink far below the text, since painting elides it, but the height stays that
    // of the full hint.
    return {80, sizeHint().height()};
}

void VornVirtualMemoryGauge::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = VornStatusParts::font(10, QFont::Bold);
    const QFont valueFont = VornStatusParts::font(10.5, QFont::DemiBold, true);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF valueMetrics(valueFont);
    const double line = std::max(titleMetrics.height(), valueMetrics.height());
    // The value keeps its room; the title gives way with an ellipsis.
    const double valueWidth = std::min<double>(valueMetrics.horizontalAdvance(m_value) + 1, width());
    // With a width of 200 and a value 119 wide, the value takes 120 and the title gets 200 - 120 -
    // 8 = 72. The floor of 0 covers a value that takes the whole width.
    const double titleRoom = std::max(0.0, width() - valueWidth - 8);
    painter.setFont(titleFont);
    painter.setPen(Colors::textSecondary());
    painter.drawText(QRectF(0, 0, titleRoom, line), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, titleRoom));
    painter.setFont(valueFont);
    painter.setPen(Colors::textPrimary());
    painter.drawText(QRectF(width() - valueWidth, 0, valueWidth, line),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     valueMetrics.elidedText(m_value, Qt::ElideRight, valueWidth));

    const QRectF track(0, line + 5, width(), 6);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 3, 3);
    painter.fillPath(trackPath, QColor(255, 255, 255, 20));
    const double fill = fillWidth();
    if (fill > 0) {
        const QRectF fillRect(track.left(), track.top(), fill, track.height());
        // The gradient spans the filled part rather than the track, so the faded tone falls at the
        // tip of the fill at any length.
        QLinearGradient gradient(fillRect.topLeft(), fillRect.topRight());
        gradient.setColorAt(0, m_tint);
        gradient.setColorAt(1, Colors::withAlpha(m_tint, 0.55));
        QPainterPath fillPath;
        // The horizontal radius is at most half the fill: a fill 4 wide gets 2 instead of 3, so
        // the two rounded ends do not overlap.
        fillPath.addRoundedRect(fillRect, std::min(3.0, fill / 2), 3);
        painter.fillPath(fillPath, gradient);
    }
}
