/*
 * Paints one symbol into a square widget that never changes size.
 */
#include "kelo/app/views/browse/VaultBrowseLookSymbolView.h"

#include <cmath>

#include <QPainter>

#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"

namespace VaultBrowseLook {

SymbolView::SymbolView(std::string_view symbol, double size, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_symbol(qt(symbol))
    , m_size(size)
    , m_colour(colour)
{
    // Needs m_size, which the initialiser list has set by now.
    setFixedSize(sizeHint());
}

QSize SymbolView::sizeHint() const
{
    // Rounded up so a fractional size is not cut off: 13.2 gives a square of 14 by 14.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VornSymbolIcon::paint(painter, QRectF(rect()), m_symbol, m_colour);
}

} // namespace VaultBrowseLook
