#pragma once

#include <string_view>

#include <QColor>
#include <QFont>
#include <QString>

#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/core/models/SecretEnvironment.h"

class KeloElidedLabel;
class QLabel;
class QPainter;
class QRectF;
class QVBoxLayout;
class QWidget;
class VornGlassCard;

// The look shared by the item list and the detail pane: text styles in points, plain-text labels, the tinted
// divider, symbol labels and the glass, primary and plain buttons that carry a symbol before their text.
namespace VaultBrowseLook {

// Text styles of the platform, in points: the studio's scale.
inline constexpr double caption2 = KeloStudioStyle::caption2;
inline constexpr double caption = KeloStudioStyle::caption;
inline constexpr double callout = KeloStudioStyle::callout;
inline constexpr double headline = KeloStudioStyle::headline;
inline constexpr double title3 = KeloStudioStyle::title3;

[[nodiscard]] QColor accent();
// The colour of an environment's pill.
[[nodiscard]] QColor environmentColour(SecretEnvironment environment);
[[nodiscard]] QColor withOpacity(const QColor& colour, double opacity);
[[nodiscard]] QString qt(std::string_view text);
// A button text shown as written: "&" is not a keyboard mnemonic.
[[nodiscard]] QString buttonText(const QString& text);

[[nodiscard]] QFont font(double points, QFont::Weight weight = QFont::Normal, bool monospaced = false);
// A plain-text label: item values never turn into markup or links.
[[nodiscard]] QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                            bool monospaced = false, QWidget* parent = nullptr);
// A label whose text the pointer can select and copy.
[[nodiscard]] QLabel* selectableLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                                      bool monospaced = false, QWidget* parent = nullptr);
// A one-line label that elides its text when it does not fit (the studio's).
[[nodiscard]] KeloElidedLabel* elidedLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                                  bool monospaced, Qt::TextElideMode mode, QWidget* parent = nullptr);

// The standard divider tinted with the subtle border colour.
[[nodiscard]] QWidget* divider(QWidget* parent = nullptr);
// The content column of a glass card, its rows `spacing` apart.
QVBoxLayout* cardColumn(VornGlassCard& card, int spacing);

// Draws an optional symbol and a text centred in `rect`; returns the width they need.
double paintSymbolAndText(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& text,
                          const QFont& font, const QColor& colour);
[[nodiscard]] double symbolAndTextWidth(const QString& symbol, const QString& text, const QFont& font);
// The side of a symbol drawn before a text in `font`.
[[nodiscard]] double symbolSize(const QFont& font);

} // namespace VaultBrowseLook
