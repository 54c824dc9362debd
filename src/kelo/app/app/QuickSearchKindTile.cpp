/*
 * Paints a symbol in the accent colour on a rounded tile of the same colour at low opacity;
 * setHighlighted() only stores the flag and asks for a repaint, which then picks the opacity.
 */
#include "kelo/app/app/QuickSearchKindTile.h"

#include <QPainter>
#include <QPainterPath>

#include "kelo/app/app/KeloShellDesign.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"

QuickSearchKindTile::QuickSearchKindTile(QString symbol, QWidget* parent) : QWidget(parent), m_symbol(std::move(symbol))
{
    setFixedSize(28, 28);
}

void QuickSearchKindTile::setHighlighted(bool on)
{
    m_highlighted = on;
    update();
}

void QuickSearchKindTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = KeloShellDesign::accent();
    fill.setAlphaF(m_highlighted ? 0.26 : 0.14);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(tile, fill);
    // The symbol sits centred: 7 + 14 + 7 gives the fixed 28 of the constructor, so these numbers
    // have to change together.
    VornSymbolIcon::paint(painter, QRectF(7, 7, 14, 14), m_symbol, KeloShellDesign::accent());
}
