/*
 * Measures and paints a symbol followed by a text. Both functions size the symbol from the font
 * and undo the mnemonic escaping, so they work from the same measures. paint() reserves the
 * symbol's place, elides the text into the rest, centres the pair and then draws it.
 */
#include "kelo/app/views/kit/KeloSymbolLabel.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

constexpr double symbolSpacing = 6;

double symbolSide(const QFont& font)
{
    // A font height of 16 gives round(13.6) = 14.
    return std::round(QFontMetricsF(font).height() * 0.85);
}

} // namespace

namespace KeloSymbolLabel {

double width(const QString& symbol, const QString& text, const QFont& font)
{
    const double textWidth =
        QFontMetricsF(font).horizontalAdvance(VornWidgetText::shownMnemonicText(text));
    return symbol.isEmpty() ? textWidth : symbolSide(font) + symbolSpacing + textWidth;
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& text, const QFont& font,
           const QColor& colour, bool busy, int spinnerStep)
{
    const QFontMetricsF metrics(font);
    // Button texts keep "&&" so that "&" is no mnemonic; drawn, it is one "&".
    const QString plain = VornWidgetText::shownMnemonicText(text);
    // While busy the place is reserved even without a symbol, because the arc needs it.
    const bool hasSymbol = busy || !symbol.isEmpty();
    const double side = hasSymbol ? symbolSide(font) : 0;
    const double lead = hasSymbol ? side + symbolSpacing : 0;
    const QString shown = metrics.elidedText(plain, Qt::ElideRight, std::max(0.0, rect.width() - lead));
    const double total = lead + metrics.horizontalAdvance(shown);
    // In a rect 200 wide, a lead of 20 and a text of 80 make 100, so the pair starts 50 in. When
    // it does not fit, it starts at the left edge.
    const double left = rect.left() + std::max(0.0, (rect.width() - total) / 2);
    const QRectF symbolRect(left, rect.center().y() - side / 2, side, side);
    if (busy) {
        painter.save();
        painter.setPen(QPen(colour, std::max(1.5, side / 8), Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // The inset keeps the stroke inside the symbol's square: at side 16 both pen and inset are
        // 2, so the stroke ends 1 short of the edge.
        const QRectF ring = symbolRect.adjusted(side / 8, side / 8, -side / 8, -side / 8);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the minus turns the
        // arc clockwise. Step 3 starts at -90 degrees; the span of 270 leaves a quarter open.
        painter.drawArc(ring, -spinnerStep * (360 / spinnerSteps) * 16, 270 * 16);
        painter.restore();
    } else if (hasSymbol) {
        VornSymbolIcon::paint(painter, symbolRect, symbol, colour);
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(left + lead, rect.top(), rect.right() - left - lead, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace KeloSymbolLabel
