/*
 * Draws a small button from a Look: a filled rounded shape, then an optional border, focus ring,
 * dot, symbol and text. The constructor stores the look and the escaped text; sizeHint() turns
 * both into the wanted size, and paintEvent() measures against that same hint to learn how much
 * text it must cut. Sizing and painting therefore have to count the same paddings, parts and gaps.
 */
#include "vornkit/desktop/status/VornStatusChip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/status/VornStatusParts.h"

// `look` is moved into m_look before the body runs, so the body must read m_look and not the
// parameter.
VornStatusChip::VornStatusChip(QString text, Look look, bool clickable, QWidget* parent)
    : QAbstractButton(parent), m_look(std::move(look))
{
    setText(VornWidgetText::escapedMnemonic(text));
    setAccessibleName(text);
    setFont(m_look.font);
    // The corners outside the rounded shape are never painted, so what lies behind the chip has to
    // show there.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (clickable) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        setFocusPolicy(Qt::NoFocus);
        // Mouse events pass through a chip that is not clickable to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QString VornStatusChip::title() const
{
    return VornWidgetText::shownMnemonicText(text());
}

// Adds up only the parts that are present, with one gap between neighbours. A 6-wide dot and a
// 40-wide text with padding 8 and spacing 5 give 16 + 6 + 40 + 5 = 67.
QSize VornStatusChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = 2 * m_look.horizontalPadding;
    int parts = 0;
    if (m_look.dotDiameter > 0) {
        width += m_look.dotDiameter;
        ++parts;
    }
    if (m_look.symbolSize > 0) {
        width += m_look.symbolSize;
        ++parts;
    }
    if (const QString shown = title(); !shown.isEmpty()) {
        width += metrics.horizontalAdvance(shown);
        ++parts;
    }
    width += std::max(0, parts - 1) * m_look.spacing;
    const double content = std::max({metrics.height(), m_look.symbolSize, m_look.dotDiameter});
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(content + 2 * m_look.verticalPadding))};
}

// Only the text may shrink: its full width is swapped for that of three ellipses, or kept when it
// is already shorter. Dot, symbol, gaps and padding stay whole.
QSize VornStatusChip::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    const QFontMetricsF metrics(font());
    const int textWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(title())));
    const int ellipsis = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…"))));
    return {hint.width() - textWidth + std::min(textWidth, ellipsis * 3), hint.height()};
}

void VornStatusChip::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    if (isDown()) {
        painter.setOpacity(0.78);
    }
    // Half the height as radius makes the ends full semicircles.
    const double radius = m_look.cornerRadius < 0 ? bounds.height() / 2 : m_look.cornerRadius;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, m_look.fill);
    if (m_look.border.alpha() > 0) {
        // A 1-wide pen is centred on its path, so moving the path in by half a unit keeps the
        // whole stroke inside the chip.
        const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        const double innerRadius = std::max(0.0, radius - 0.5);
        painter.setPen(QPen(m_look.border, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, innerRadius, innerRadius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(m_look.content, 1.0, Qt::DotLine));
        painter.drawRoundedRect(bounds.adjusted(1.5, 1.5, -1.5, -1.5), std::max(0.0, radius - 1.5),
                                std::max(0.0, radius - 1.5));
    }

    // The content is centred; the text gives way first when the chip is narrower than it wants.
    const QFontMetricsF metrics(font());
    // With a hint of 100, padding 8, a text of 60 and a real width of 80, the chip is 20 short:
    // the text gets 40, the content is 64 wide and x starts at 8. At a width of 120 nothing is cut
    // and x is 18.
    const QSize hint = sizeHint();
    const QString title = this->title();
    const double textWidth = metrics.horizontalAdvance(title);
    const double shortBy = std::max(0.0, static_cast<double>(hint.width() - width()));
    const double shownTextWidth = std::max(0.0, textWidth - shortBy);
    double contentWidth = hint.width() - 2 * m_look.horizontalPadding - (textWidth - shownTextWidth);
    double x = std::max(m_look.horizontalPadding, (bounds.width() - contentWidth) / 2);
    const double midY = bounds.height() / 2;
    if (m_look.dotDiameter > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.content);
        painter.drawEllipse(QRectF(x, midY - m_look.dotDiameter / 2, m_look.dotDiameter, m_look.dotDiameter));
        x += m_look.dotDiameter + m_look.spacing;
    }
    if (m_look.symbolSize > 0) {
        VornStatusParts::drawSymbol(painter, m_look.symbol,
                                    QRectF(x, midY - m_look.symbolSize / 2, m_look.symbolSize, m_look.symbolSize),
                                    m_look.content);
        x += m_look.symbolSize + m_look.spacing;
    }
    if (!title.isEmpty() && shownTextWidth > 0) {
        painter.setPen(m_look.textColor.isValid() ? m_look.textColor : m_look.content);
        painter.setFont(font());
        // The extra half unit keeps rounding from eliding a text that just fits.
        const QString shown = metrics.elidedText(title, Qt::ElideRight, shownTextWidth + 0.5);
        painter.drawText(QRectF(x, 0, shownTextWidth + 1, bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}
