/*
 * Supplies the small factories and painting helpers that the browse views build on. The label
 * makers all take their font from font(), and the selectable label is the plain one with mouse
 * selection added. Measuring and painting share symbolSize(), symbolAndTextWidth() and one gap
 * constant, so a button that sizes itself with these helpers also has room for what is painted.
 */
#include "kelo/app/views/browse/VaultBrowseLook.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace VaultBrowseLook {

namespace {

// Between a button's symbol and its text.
constexpr double symbolTextGap = 5;

// Works on a copy of the label's palette and sets it back whole, so the roles other than the two
// text ones stay as they were.
void tint(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

} // namespace

QColor accent() { return KeloPalette::accent(); }

QColor environmentColour(SecretEnvironment environment) { return KeloPalette::color(environment); }

QColor withOpacity(const QColor& colour, double opacity)
{
    QColor result = colour;
    result.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return result;
}

// The length is passed on because a string_view need not end in a null character.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString buttonText(const QString& text)
{
    return VornWidgetText::escapedMnemonic(text);
}

QFont font(double points, QFont::Weight weight, bool monospaced)
{
    QFont result = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    result.setPointSizeF(points);
    result.setWeight(weight);
    return result;
}

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& colour, bool monospaced,
              QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(font(points, weight, monospaced));
    tint(result, colour);
    return result;
}

QLabel* selectableLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                        bool monospaced, QWidget* parent)
{
    QLabel* result = label(text, points, weight, colour, monospaced, parent);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->setCursor(Qt::IBeamCursor);
    return result;
}

KeloElidedLabel* elidedLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                             bool monospaced, Qt::TextElideMode mode, QWidget* parent)
{
    auto* result = new KeloElidedLabel(text, font(points, weight, monospaced), colour, mode, parent);
    // The full text goes to assistive tools even when the drawn one is cut short.
    result->setAccessibleName(text);
    return result;
}

QWidget* divider(QWidget* parent)
{
    return KeloStudioStyle::hairline(parent);
}

// Returns the card's own layout, which stays owned by the card; a second call changes the spacing
// of the rows already in it.
QVBoxLayout* cardColumn(VornGlassCard& card, int spacing)
{
    card.contentLayout()->setSpacing(spacing);
    return card.contentLayout();
}

// Rounded to a whole number so the symbol's side is not fractional: an ascent of 12 gives 12.6,
// hence 13.
double symbolSize(const QFont& font) { return std::round(QFontMetricsF(font).ascent() * 1.05); }

double symbolAndTextWidth(const QString& symbol, const QString& text, const QFont& font)
{
    double width = text.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text);
    if (!symbol.isEmpty()) {
        // The gap counts only between two parts: a symbol of 13 and a text of 40 need 13 + 5 + 40
        // = 58, a lone symbol just 13.
        width += symbolSize(font) + (text.isEmpty() ? 0 : symbolTextGap);
    }
    return width;
}

double paintSymbolAndText(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& text,
                          const QFont& font, const QColor& colour)
{
    const double needed = symbolAndTextWidth(symbol, text, font);
    // Centres the pair while it fits and otherwise starts at the left edge. With 58 needed, a rect
    // 100 wide starts at 21; one 40 wide starts at 0, which leaves 40 - 18 = 22 for the text, and
    // that is then elided.
    double x = rect.left() + std::max(0.0, (rect.width() - needed) / 2);
    if (!symbol.isEmpty()) {
        const double side = symbolSize(font);
        VornSymbolIcon::paint(painter, QRectF(x, rect.center().y() - side / 2, side, side), symbol, colour);
        x += side + symbolTextGap;
    }
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(colour);
        const QRectF textRect(x, rect.top(), rect.right() - x, rect.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(text, Qt::ElideRight, textRect.width()));
    }
    return needed;
}

} // namespace VaultBrowseLook
