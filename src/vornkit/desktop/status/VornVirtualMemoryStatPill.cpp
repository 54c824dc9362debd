/*
 * Draws one labelled figure as two or three stacked text lines on a rounded background. The size
 * hint and the painting each work out the same layout, so fonts, margins and gaps must be changed
 * in both places together. The label and detail are cut when too wide, while the value is first
 * shrunk.
 */
#include "vornkit/desktop/status/VornVirtualMemoryStatPill.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "vornkit/desktop/status/VornStatusColors.h"
#include "vornkit/desktop/status/VornStatusParts.h"

namespace {

namespace Colors = VornStatusColors;

} // namespace

VornVirtualMemoryStatPill::VornVirtualMemoryStatPill(QString label, QString value, QString detail, QColor tint,
                                                     QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_value(std::move(value)), m_detail(std::move(detail)),
      m_tint(std::move(tint))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reads the members because the parameters have already been moved from.
    setAccessibleName(m_label + QStringLiteral(": ") + m_value);
}

QSize VornVirtualMemoryStatPill::sizeHint() const
{
    const QFontMetricsF label(VornStatusParts::font(9.5, QFont::Normal));
    const QFontMetricsF value(VornStatusParts::font(10.5, QFont::Bold, true));
    const QFontMetricsF detail(VornStatusParts::font(9, QFont::Normal, true));
    double height = label.height() + 2 + value.height();
    double width = std::max(label.horizontalAdvance(m_label), value.horizontalAdvance(m_value));
    if (!m_detail.isEmpty()) {
        height += 2 + detail.height();
        width = std::max(width, detail.horizontalAdvance(m_detail));
    }
    return {static_cast<int>(std::ceil(width + 18)), static_cast<int>(std::ceil(height + 14))};
}

// The width may fall to 60, leaving 42 for text that painting then shortens; the height may not
// shrink, since lines are never dropped.
QSize VornVirtualMemoryStatPill::minimumSizeHint() const
{
    return {60, sizeHint().height()};
}

void VornVirtualMemoryStatPill::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(background, Colors::surface1());

    // Clamped because a widget narrower than its margins would give a negative width.
    const double room = std::max(0.0, width() - 18.0);
    double y = 7;
    const auto line = [&](const QString& text, const QFont& f, const QColor& colour, Qt::TextElideMode mode,
                          bool shrink) {
        QFont shown = f;
        const QFontMetricsF metrics(f);
        // The value may shrink to 80 % before it is cut.
        if (shrink && metrics.horizontalAdvance(text) > room && room > 0) {
            // With 90 of room, a text 100 wide scales by 0.9, so a 10 pixel font becomes 9. A text
            // 200 wide stops at 0.8, giving 8 pixels, and is elided below.
            const double scale = std::max(0.8, room / metrics.horizontalAdvance(text));
            shown.setPixelSize(std::max(1, static_cast<int>(std::floor(f.pixelSize() * scale))));
        }
        const QFontMetricsF shownMetrics(shown);
        painter.setFont(shown);
        painter.setPen(colour);
        painter.drawText(QRectF(9, y, room, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         shownMetrics.elidedText(text, mode, room));
        // Advances by the unshrunk font's height, so a shrunken value doesn't move the detail line
        // and the total still matches the size hint.
        y += metrics.height() + 2;
    };
    line(m_label, VornStatusParts::font(9.5, QFont::Normal), Colors::textMuted(), Qt::ElideRight, false);
    line(m_value, VornStatusParts::font(10.5, QFont::Bold, true), m_tint, Qt::ElideRight, true);
    if (!m_detail.isEmpty()) {
        line(m_detail, VornStatusParts::font(9, QFont::Normal, true), Colors::textSecondary(), Qt::ElideMiddle, false);
    }
}
