#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// Named symbols drawn from our own SVG files, resources/icons/<name>.svg (white on transparent, 24×24). Drawn in
// any colour. A name without a file, or one that is not a plain symbol name, draws a neutral placeholder.
namespace VornSymbolIcon {

// Lower-case letters, digits and dots between them ("checkmark.circle.fill").
[[nodiscard]] bool isSymbolName(const QString& name);
[[nodiscard]] bool hasSymbol(const QString& name);

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& colour);
[[nodiscard]] QPixmap pixmap(const QString& name, int size, const QColor& colour, double devicePixelRatio = 1.0);
[[nodiscard]] QIcon icon(const QString& name, const QColor& colour);
// Lets go of the symbols drawn so far; they are drawn again when next asked for. Icons already handed out keep
// their own pixmaps.
void forgetDrawings();

} // namespace VornSymbolIcon
