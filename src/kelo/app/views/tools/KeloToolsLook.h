#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QString>

#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/language/VornLanguage.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// What the settings and tool screens share beyond the studio's style: symbol glyphs in front of texts, the
// rounded fills behind rows and badges, cards with a column, switches, fields and the two button styles. The
// fonts, texts and colours come from the studio's style and palette.
namespace KeloToolsLook {

// The studio's text styles, in points.
inline constexpr double caption2 = KeloStudioStyle::caption2;
inline constexpr double caption = KeloStudioStyle::caption;
inline constexpr double callout = KeloStudioStyle::callout;
inline constexpr double headline = KeloStudioStyle::headline;
inline constexpr double title3 = KeloStudioStyle::title3;

[[nodiscard]] QFont font(double points, QFont::Weight weight = QFont::Normal, bool monospaced = false);
[[nodiscard]] QString text(std::string_view en, std::string_view tr, VornLanguage language);
[[nodiscard]] inline QString qtext(const std::string& utf8) { return QString::fromStdString(utf8); }
[[nodiscard]] QColor withOpacity(QColor colour, double opacity);
[[nodiscard]] QString css(const QColor& colour);
// The studio's accent colour.
[[nodiscard]] const QColor& accent();
// The colour of exposed .env files on the audit page (#5CC4FF).
[[nodiscard]] const QColor& exposedFileBlue();

// A glyph of the system font standing for a symbol name; the text alone for names without one.
[[nodiscard]] QString withSymbol(std::string_view symbolName, const QString& text);
// The text without the glyph that withSymbol put in front (accessible names carry no glyph).
[[nodiscard]] QString withoutSymbol(const QString& text);
// A label that never interprets markup.
[[nodiscard]] QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
// A label that wraps at its width.
[[nodiscard]] QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour,
                                    QWidget* parent = nullptr);
using KeloStudioStyle::setTextColour;

// A button text in mnemonic form: its "&" shows as itself and registers no shortcut.
[[nodiscard]] QString buttonText(const QString& text);
[[nodiscard]] VornGlassButton* glassButton(const QString& text, bool isActive, QWidget* parent = nullptr,
                                           double points = VornGlassButton::fontPointSize);
[[nodiscard]] VornPrimaryButton* primaryButton(const QString& text, QWidget* parent = nullptr);

// Drop-downs and line edits in the glass look on the dark ground.
void styleComboBox(QComboBox* combo);
void styleLineEdit(QLineEdit* field, bool monospaced = false, double points = callout);
void styleCheckBox(QCheckBox* box);
// A horizontal hairline in `borderSubtle`.
[[nodiscard]] QWidget* divider(QWidget* parent = nullptr);

// A row layout without margins.
[[nodiscard]] QHBoxLayout* row(int spacing);
// Removes and deletes every item of the layout (widgets later, so a running click handler survives).
void clearLayout(QBoxLayout* layout);

// A tabbed page's content, made anew in `host`'s layout (on a language change every text is built again): the
// old content goes once its running handlers have returned. Returns the new content's column.
[[nodiscard]] QVBoxLayout* renewPage(QWidget*& content, QWidget* host);
// A tabbed page's heading in `column`: symbol and bold title (elided), then the tab switch, over a hairline.
void addPageHeading(QVBoxLayout* column, std::string_view symbolName, const QString& title, QWidget* tabs,
                    int padding);

} // namespace KeloToolsLook
