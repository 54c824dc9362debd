/*
 * Gives the glass button a symbol by leaving both measuring and painting to KeloSymbolLabel. Both
 * overrides pass the same symbol, text and font, so the two agree.
 */
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"

#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolLabel.h"

KeloSymbolGlassButton::KeloSymbolGlassButton(const QString& symbol, const QString& text, bool active, QWidget* parent)
    : VornGlassButton(text, parent)
    , m_symbol(symbol)
{
    setActive(active);
    setAccessibleName(text);
    setFont(KeloStudioStyle::font(fontPointSize, QFont::Medium));
}

double KeloSymbolGlassButton::labelWidth() const
{
    return KeloSymbolLabel::width(m_symbol, text(), font());
}

void KeloSymbolGlassButton::paintLabel(QPainter& painter, const QRectF& rect, const QColor& ink) const
{
    // This button has no busy state, hence the fixed false and step 0.
    KeloSymbolLabel::paint(painter, rect, m_symbol, text(), font(), ink, false, 0);
}
