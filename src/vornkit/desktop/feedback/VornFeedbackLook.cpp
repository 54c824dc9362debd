/*
 * Supplies the small building blocks the feedback screens are put together from: resolved texts,
 * symbol glyphs and styled labels. Symbols are ordinary characters joined to the text, so a button
 * or label needs no image and the glyph takes the text's own font and colour.
 */
#include "vornkit/desktop/feedback/VornFeedbackLook.h"

#include <QFontDatabase>
#include <QLabel>

#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/system/VornDesktopURLOpener.h"
#include "vornkit/language/VornText.h"

namespace VornFeedbackLook {

VornURLOpener& desktopBrowser()
{
    // Made on the first call and kept until the process ends, so callers may hold on to the
    // reference.
    static VornDesktopURLOpener opener;
    return opener;
}

QString text(std::string_view en, std::string_view tr, VornLanguage language)
{
    return QString::fromStdString(vornText(en, tr, language));
}

QString buttonText(const QString& text)
{
    return VornWidgetText::escapedMnemonic(text);
}

QString symbolGlyph(std::string_view name)
{
    struct Entry {
        std::string_view name;
        const char16_t* glyph;
    };
    // Searched from the top by exact name. Two names may share a glyph, as "doc.on.doc" and
    // "doc.on.clipboard" do, so a glyph cannot be turned back into its name.
    static constexpr Entry entries[] {
        {"ladybug.fill", u"\u2691"},
        {"sparkles", u"\u2726"},
        {"lightbulb.fill", u"\u2600"},
        {"bubble.left.and.bubble.right.fill", u"\u2709"},
        {"bubble.left.and.exclamationmark.bubble.right", u"\u270E"},
        {"xmark.circle.fill", u"\u2715"},
        {"tag.fill", u"\u2691"},
        {"clock.arrow.circlepath", u"\u21BA"},
        {"doc.text.magnifyingglass", u"\u2630"},
        {"arrow.clockwise", u"\u21BB"},
        {"doc.on.doc", u"\u2750"},
        {"folder", u"\u25A4"},
        {"trash", u"\u2716"},
        {"photo.on.rectangle.angled", u"\u25A3"},
        {"doc.on.clipboard", u"\u2750"},
        {"plus.circle", u"\u2295"},
        {"safari", u"\u25CE"},
        {"checkmark.seal.fill", u"\u2714"},
        {"exclamationmark.triangle.fill", u"\u26A0"},
    };
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return QString::fromUtf16(entry.glyph);
        }
    }
    // An unknown name still yields something visible, so a button made of a symbol alone is never
    // blank.
    return QStringLiteral("\u2022");
}

QString withSymbol(std::string_view symbolName, const QString& text)
{
    return symbolGlyph(symbolName) + QStringLiteral("  ") + text;
}

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color, QWidget* parent,
              bool monospaced)
{
    auto* result = new QLabel(text, parent);
    // QLabel guesses the format by default and would render a text that looks like HTML as rich
    // text.
    result->setTextFormat(Qt::PlainText);
    // Only the family differs here; size and weight are set afterwards, so a monospaced label
    // follows the same text styles.
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : result->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    result->setFont(font);
    // Changing a copy of the label's palette keeps the other colours as they were.
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    result->setPalette(palette);
    return result;
}

} // namespace VornFeedbackLook
