/*
 * Draws plain text left-aligned in one line or a limited number of wrapped lines. linesFor does
 * the wrapping and cutting for a given width, and painting, shownLines and heightForWidth all go
 * through it, so what is measured matches what is drawn. The font is kept as the widget's own
 * font.
 */
#include "vornkit/desktop/status/VornStatusText.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

VornStatusText::VornStatusText(QString text, QFont font, QColor color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_color(std::move(color))
{
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void VornStatusText::setMaximumLines(int lines)
{
    // Values below 1 count as 1. The size policy must carry the height-for-width flag before
    // updateGeometry makes the parent layout ask again.
    m_maxLines = std::max(1, lines);
    // A text of several lines grows to the height its width needs.
    QSizePolicy policy(sizePolicy().horizontalPolicy(), m_maxLines > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
}

// With a limit of 3, the layout wraps at most two lines and all remaining text goes into the
// third, cut on the right if too wide. The chosen elide mode therefore applies to single-line text
// only.
QStringList VornStatusText::linesFor(double width) const
{
    const QFontMetricsF metrics(font());
    if (m_maxLines <= 1) {
        return {metrics.elidedText(m_text, m_elide, width)};
    }
    QStringList lines;
    QTextLayout layout(m_text, font());
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < m_maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
        // Marks where the remainder starts; if the text ran out early, the remainder is empty and
        // no further line is added.
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const QString rest = m_text.mid(consumed).trimmed();
    if (!rest.isEmpty()) {
        lines << metrics.elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

QStringList VornStatusText::shownLines() const
{
    return linesFor(width());
}

QSize VornStatusText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))), static_cast<int>(std::ceil(metrics.height()))};
}

QSize VornStatusText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    // The extra pixel leaves the ellipsis room to fit despite fractional widths.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))) + 1,
            static_cast<int>(std::ceil(metrics.height()))};
}

int VornStatusText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    const auto count = std::max<qsizetype>(1, linesFor(std::max(1, width)).size());
    return static_cast<int>(std::ceil(metrics.height() * static_cast<double>(count)));
}

void VornStatusText::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const QStringList lines = linesFor(width());
    const double lineHeight = metrics.height();
    // Centres the block vertically; when the lines are taller than the widget it starts at 0, so
    // the first line stays visible.
    double y = std::max(0.0, (height() - lineHeight * static_cast<double>(lines.size())) / 2);
    for (const QString& line : lines) {
        painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}
