/*
 * Puts a symbol before a wrapping text in one row and one colour. The symbol's size is derived
 * from the text's font, so a change of points or weight reaches both.
 */
#include "kelo/app/views/browse/VaultBrowseLookSymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>

#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolView.h"

namespace VaultBrowseLook {

SymbolLabel::SymbolLabel(std::string_view symbol, const QString& text, double points, QFont::Weight weight,
                         const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_symbol(qt(symbol))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QFont textFont = VaultBrowseLook::font(points, weight);
    row->addWidget(new SymbolView(symbol, symbolSize(textFont), colour, this), 0, Qt::AlignVCenter);
    m_text = label(text, points, weight, colour, false, this);
    m_text->setWordWrap(true);
    // The stretch of 1 gives the text all the spare width, while the symbol's fixed size keeps it
    // from growing.
    row->addWidget(m_text, 1);
    setAccessibleName(text);
}

QString SymbolLabel::text() const { return m_text->text(); }

} // namespace VaultBrowseLook
