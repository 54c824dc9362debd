/*
 * Shows a short text on a pill tinted with the text's own colour. The constructor puts one label
 * inside the filled box, and setBadge later changes text and colour in place, deriving the fill
 * again with the opacity given at construction.
 */
#include "kelo/app/views/tools/KeloToolsLookCapsuleBadge.h"

#include <QHBoxLayout>
#include <QLabel>

#include "kelo/app/views/tools/KeloToolsLook.h"

namespace KeloToolsLook {

CapsuleBadge::CapsuleBadge(const QString& text, const QFont& font, const QColor& colour, int horizontalPadding,
                           int verticalPadding, double fillOpacity, QWidget* parent)
    : FilledBox(withOpacity(colour, fillOpacity), 0, parent), m_colour(colour), m_fillOpacity(fillOpacity)
{
    // In capsule mode the radius comes from the height, so the 0 given to the base has no effect.
    setCapsule(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    m_label = label(text, font, colour, this);
    layout->addWidget(m_label);
    // Keeps a row from stretching the badge beyond its text and padding.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleBadge::setBadge(const QString& text, const QColor& colour)
{
    m_colour = colour;
    m_label->setText(text);
    setTextColour(m_label, colour);
    setFill(withOpacity(colour, m_fillOpacity));
}

QString CapsuleBadge::text() const
{
    return m_label->text();
}

} // namespace KeloToolsLook
