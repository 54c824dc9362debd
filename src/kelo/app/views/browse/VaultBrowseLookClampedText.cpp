#include "kelo/app/views/browse/VaultBrowseLookClampedText.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include "vornkit/desktop/design/VornWidgetText.h"

namespace VaultBrowseLook {

ClampedText::ClampedText(const QString& text, const QFont& font, const QColor& colour, int maximumLines,
                         QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour)
    , m_maximumLines(std::max(1, maximumLines))
{
    setFont(font);
    VornWidgetText::setPlainToolTip(*this, text);
    setAccessibleName(text);
    // Not fixed: a fixed height would be the one of its size hint, that is of the text on one line, and a second
    // line would be cut off.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ClampedText::linesFor(int width) const
{
    QStringList lines;
    if (m_text.isEmpty()) {
        return lines;
    }
    const double room = std::max(1, width);
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        if (lines.size() + 1 == m_maximumLines) {
            // The last line allowed takes the rest of the text, cut with an ellipsis where it does not fit.
            const QString rest = m_text.mid(line.textStart());
            lines.push_back(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, room));
            break;
        }
        lines.push_back(m_text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const
{
    const auto count = std::max<qsizetype>(1, linesFor(width).size());
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * static_cast<double>(count)));
}

QSize ClampedText::sizeHint() const
{
    // The width of the text on one line.
    const int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 1;
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const
{
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()));
    return {std::min(sizeHint().width(), 40), lineHeight};
}

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    double top = 0;
    for (const QString& line : linesFor(width())) {
        painter.drawText(QRectF(0, top, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         line);
        top += metrics.lineSpacing();
    }
}

} // namespace VaultBrowseLook
