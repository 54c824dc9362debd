/*
 * Adds a choice of two colours and a font size to the symbol-and-text button. Both colours start
 * as the primary text colour, and the setters only store a value and ask for a repaint.
 */
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"

#include "vornkit/desktop/design/VornGlassTokens.h"

namespace VaultBrowseLook {

GlassButton::GlassButton(std::string_view symbol, const QString& text, bool isActive, QWidget* parent, double points)
    : SymbolTextButton(symbol, text, parent)
    , m_symbolColour(VornGlassTokens::textPrimary())
    , m_contentColour(VornGlassTokens::textPrimary())
{
    setActive(isActive);
    QFont buttonFont = this->font();
    buttonFont.setPointSizeF(points);
    setFont(buttonFont);
}

void GlassButton::setSymbolColour(const QColor& colour)
{
    m_symbolColour = colour;
    update();
}

// The new text can change the width, hence updateGeometry(), and also which colour labelColour()
// picks.
void GlassButton::setLabel(const QString& text)
{
    m_label = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void GlassButton::setContentColour(const QColor& colour)
{
    m_contentColour = colour;
    update();
}

QColor GlassButton::labelColour(const QColor&) const
{
    return m_label.isEmpty() ? m_symbolColour : m_contentColour;
}

} // namespace VaultBrowseLook
