/*
 * Paints a single line of text, shortened to whatever width the layout grants. The full text is
 * kept and cut afresh at each paint, so widening the widget brings the missing characters back.
 * The size hints are measured on the full text, not the cut one.
 */
#include "kelo/app/views/kit/KeloElidedLabel.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

KeloElidedLabel::KeloElidedLabel(const QString& text, const QFont& font, const QColor& colour,
                                 Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour)
    , m_mode(mode)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Assistive tools get the whole text even when the drawn one is cut.
    setAccessibleName(text);
}

void KeloElidedLabel::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    // The natural width depends on the text, so the layout has to measure again; colour and
    // alignment need a repaint alone.
    updateGeometry();
    update();
}

void KeloElidedLabel::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void KeloElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QString KeloElidedLabel::shownText() const
{
    return QFontMetricsF(font()).elidedText(m_text, m_mode, width());
}

QSize KeloElidedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // One spare pixel on top of the rounding keeps a text at its natural width from being elided:
    // 80.2 px asks for 82.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 1,
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize KeloElidedLabel::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    const int shortest = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("M…M"))));
    // A text narrower than "M…M" needs no more than its own width.
    return {std::min(shortest, sizeHint().width()), static_cast<int>(std::ceil(metrics.height()))};
}

void KeloElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(m_colour);
    // drawText never reads markup, so a name shows exactly as it is.
    painter.drawText(rect(), static_cast<int>(m_alignment) | Qt::TextSingleLine, shownText());
}
