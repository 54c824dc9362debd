/*
 * Paints a button entirely through the shared symbol-and-text helpers and sizes it with the same
 * measurement. The label decides the font weight, medium with a text and normal for a lone symbol,
 * in the constructor and again in setLabel().
 */
#include "kelo/app/views/browse/VaultBrowseLookPlainButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "kelo/app/views/browse/VaultBrowseLook.h"

namespace VaultBrowseLook {

PlainButton::PlainButton(std::string_view symbol, const QString& text, double points, const QColor& colour,
                         QWidget* parent)
    : QPushButton(parent)
    , m_symbol(qt(symbol))
    , m_label(text)
    , m_colour(colour)
{
    setFont(VaultBrowseLook::font(points, text.isEmpty() ? QFont::Normal : QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void PlainButton::setLabel(const QString& text)
{
    if (text == m_label) {
        return;
    }
    m_label = text;
    QFont weighted = font();
    weighted.setWeight(text.isEmpty() ? QFont::Normal : QFont::Medium);
    setFont(weighted);
    setAccessibleName(text);
    // The size policy is fixed, so a longer text gets its room only once the layout asks for the
    // hint again.
    updateGeometry();
    update();
}

QSize PlainButton::sizeHint() const
{
    // Fractions are rounded up before the margin is added: a content width of 57.2 gives 58 + 4 =
    // 62.
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(symbolAndTextWidth(m_symbol, m_label, font()))) + 4,
            static_cast<int>(std::ceil(metrics.height())) + 2};
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Pressed is tested first, then disabled.
    painter.setOpacity(isDown() ? 0.6 : (isEnabled() ? 1.0 : 0.5));
    paintSymbolAndText(painter, QRectF(rect()), m_symbol, m_label, font(), m_colour);
}


} // namespace VaultBrowseLook
