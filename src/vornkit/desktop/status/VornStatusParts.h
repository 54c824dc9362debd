#pragma once

#include <string_view>

#include <QColor>
#include <QFont>

class QPainter;
class QRectF;

// The font and the painted symbols the status parts (VornStatusText, VornStatusChip, VornStatusSymbol, ...) are
// drawn with.
namespace VornStatusParts {

// A system font of `pixelSize`, with weight and, when asked, the monospaced design.
[[nodiscard]] QFont font(double pixelSize, QFont::Weight weight, bool monospaced = false);
// Draws the named symbol inside `box` in `color`; an unknown name draws a small ring.
void drawSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

} // namespace VornStatusParts
