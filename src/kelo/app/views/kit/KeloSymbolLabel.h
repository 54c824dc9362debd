#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRectF;

// The label of the studio's symbol buttons: a symbol before a title. While busy, a spinning arc takes the
// symbol's place (a running unlock, create or recovery).
namespace KeloSymbolLabel {
// The busy arc turns in this many steps.
inline constexpr int spinnerSteps = 12;
// Draws symbol and text centred in `rect` in one colour, the text elided when short of room.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& text, const QFont& font,
           const QColor& colour, bool busy, int spinnerStep);
[[nodiscard]] double width(const QString& symbol, const QString& text, const QFont& font);
} // namespace KeloSymbolLabel
