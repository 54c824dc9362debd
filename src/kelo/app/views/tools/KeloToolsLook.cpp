/*
 * Makes and styles the small widgets that tool pages are put together from, so that they share one
 * look. The first functions hand on to the studio's style and palette, and the later ones build on
 * them. A button's text takes two paths: buttonText prepares it for display, while withoutSymbol
 * takes off the glyph that withSymbol added, for the accessible name. A tabbed page starts with
 * renewPage, which swaps its content and returns an empty column, and addPageHeading then fills
 * the top of that column.
 */
#include "kelo/app/views/tools/KeloToolsLook.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/tools/KeloToolsLookFilledBox.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace KeloToolsLook {

QFont font(double points, QFont::Weight weight, bool monospaced)
{
    return KeloStudioStyle::font(points, weight, monospaced);
}

QString text(std::string_view en, std::string_view tr, VornLanguage language)
{
    return KeloStudioStyle::text(en, tr, language);
}

QColor withOpacity(QColor colour, double opacity)
{
    return KeloStudioStyle::withOpacity(std::move(colour), opacity);
}

QString css(const QColor& colour)
{
    return KeloStudioStyle::css(colour);
}

const QColor& accent()
{
    return KeloPalette::accent();
}

// The colour is built on the first call and kept, so the returned reference stays valid after the
// call.
const QColor& exposedFileBlue()
{
    static const QColor colour = QColor::fromRgbF(92.0F / 255.0F, 196.0F / 255.0F, 1.0F, 1.0F);
    return colour;
}

// Looks the name up by exact match, going through the table from the top. The two blanks after the
// glyph are more than a gap: withoutSymbol searches for them to find where the real text starts,
// so both functions must change together.
QString withSymbol(std::string_view symbolName, const QString& text)
{
    struct Entry {
        std::string_view name;
        const char16_t* glyph;
    };
    // Glyphs the bundled DejaVu fonts carry, so no symbol turns into an empty box.
    static constexpr Entry entries[] = {
        {"gearshape.fill", u"\u2699"},
        {"lock.shield.fill", u"\u2B22"},
        {"shield.lefthalf.filled", u"\u25D0"},
        {"shield.checkered", u"\u2B22"},
        {"macwindow", u"\u25A6"},
        {"key.radiowaves.forward.fill", u"\u26B7"},
        {"key.shield.fill", u"\u26B7"},
        {"key.fill", u"\u26B7"},
        {"externaldrive.badge.checkmark", u"\u23CF"},
        {"folder", u"\u25A4"},
        {"folder.badge.person.crop", u"\u25A4"},
        {"touchid", u"\u25C9"},
        {"terminal.fill", u"\u276F"},
        {"terminal", u"\u276F"},
        {"link.badge.plus", u"\u2295"},
        {"doc.on.doc", u"\u2750"},
        {"doc.on.doc.fill", u"\u2750"},
        {"dice.fill", u"\u2684"},
        {"arrow.clockwise", u"\u21BB"},
        {"plus.circle", u"\u2295"},
        {"checkmark.seal.fill", u"\u2714"},
        {"wand.and.stars", u"\u2726"},
        {"bolt.fill", u"\u26A1"},
        {"bolt.shield.fill", u"\u26A1"},
        {"square.and.arrow.down", u"\u2193"},
        {"square.and.arrow.up", u"\u2191"},
        {"play.fill", u"\u25B6"},
        {"stop.fill", u"\u25A0"},
        {"text.alignleft", u"\u2630"},
        {"arrow.up.arrow.down.circle.fill", u"\u21C5"},
        {"xmark.circle.fill", u"\u2715"},
        {"doc.badge.plus", u"\u2295"},
        {"chevron.left.forwardslash.chevron.right", u"\u2039\u203A"},
        {"archivebox.fill", u"\u25A6"},
        {"tablecells", u"\u25A6"},
    };
    for (const Entry& entry : entries) {
        if (entry.name == symbolName) {
            // fromUtf16 without a length reads up to the terminating zero, so an entry may hold
            // one character or, like the chevron pair, two.
            return QString::fromUtf16(entry.glyph) + QStringLiteral("  ") + text;
        }
    }
    return text;
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    return KeloStudioStyle::plainLabel(text, font, colour, parent);
}

QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    QLabel* result = label(text, font, colour, parent);
    result->setWordWrap(true);
    // Top alignment keeps the first line in place when the layout gives the label more height than
    // its text needs.
    result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A new policy would drop the height-for-width flag that word wrap set, and with it the true height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Must be set on the policy before it is handed to the label, which takes a copy.
    policy.setHeightForWidth(true);
    result->setSizePolicy(policy);
    return result;
}

QString withoutSymbol(const QString& text)
{
    // withSymbol puts one or two glyph characters and two blanks in front.
    const qsizetype gap = text.indexOf(QStringLiteral("  "));
    // A one-character glyph gives gap 1 and the text starts at 3; the chevron pair gives gap 2 and
    // a start at 4. With no double blank the gap is -1, and with leading blanks it is 0; both
    // return the text unchanged. A glyph of three characters in withSymbol's table would need a
    // higher limit here.
    return gap > 0 && gap <= 2 ? text.mid(gap + 2) : text;
}

QString buttonText(const QString& text)
{
    return VornWidgetText::escapedMnemonic(text);
}

VornGlassButton* glassButton(const QString& text, bool isActive, QWidget* parent, double points)
{
    auto* button = new VornGlassButton(buttonText(text), parent);
    button->setActive(isActive);
    // The exact comparison works because the default argument is this same constant; at that size
    // the button keeps the font it set itself.
    if (points != VornGlassButton::fontPointSize) {
        QFont smaller = button->font();
        smaller.setPointSizeF(points);
        button->setFont(smaller);
    }
    // Taken from the text as passed in, not from the button, whose text is already in mnemonic
    // form.
    button->setAccessibleName(withoutSymbol(text));
    return button;
}

VornPrimaryButton* primaryButton(const QString& text, QWidget* parent)
{
    auto* button = new VornPrimaryButton(buttonText(text), parent);
    button->setAccessibleName(withoutSymbol(text));
    return button;
}

namespace {

// Shared by the style sheet and the palette in styleComboBox, so the list and the frame around it
// have the same ground. It is opaque because the popup is a window of its own with nothing of the
// page behind it.
QColor popupGround()
{
    return QColor(0x1F, 0x2A, 0x26);
}

} // namespace

void styleComboBox(QComboBox* combo)
{
    // The style sheet below sets no font, so the size comes from here.
    combo->setFont(font(callout));
    // The list drops down under the box like the application's menus, on the same dark ground (the popup's frame
    // and scroll areas would otherwise take the light system colours).
    combo->setStyleSheet(QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                        " padding: 3px 8px; combobox-popup: 0; }"
                                        "QComboBox QAbstractItemView { color: %1; background: %5; border: 1px solid %3;"
                                        " selection-background-color: %4; outline: 0; }")
                             .arg(css(VornGlassTokens::textPrimary()), css(VornGlassTokens::surface2()),
                                  css(VornGlassTokens::borderSubtle()), css(withOpacity(accent(), 0.35)),
                                  css(popupGround())));
    // The list sits in a separate top-level window, which view() creates if it does not exist yet.
    // The rules above name the box and its item view, so the window around them gets its colours
    // through its palette.
    QWidget* popup = combo->view()->window();
    QPalette dark = popup->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, popupGround());
    dark.setColor(QPalette::WindowText, VornGlassTokens::textPrimary());
    dark.setColor(QPalette::Text, VornGlassTokens::textPrimary());
    popup->setPalette(dark);
}

void styleLineEdit(QLineEdit* field, bool monospaced, double points)
{
    field->setFont(font(points, QFont::Normal, monospaced));
    // This form of arg fills all places in one pass by their number, so the order of the colours
    // must match %1 to %4. The call replaces a style sheet the field had before.
    field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                        " padding: 4px 8px; selection-background-color: %4; }")
                             .arg(css(VornGlassTokens::textPrimary()), css(VornGlassTokens::surface2()),
                                  css(VornGlassTokens::borderSubtle()), css(withOpacity(accent(), 0.45))));
    // The rules above give no placeholder colour, so it goes in through the palette. Working on a
    // copy of the field's own palette keeps its other roles.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, VornGlassTokens::textMuted());
    field->setPalette(palette);
}

void styleCheckBox(QCheckBox* box)
{
    box->setFont(font(callout));
    // The indicator's radius of 8px is half its height of 16px, which makes the ends round; change
    // the two together.
    setTextColour(box, VornGlassTokens::textPrimary());
    // A pill that fills with the accent when on: the settings' switches.
    box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; spacing: 8px; }"
                                      "QCheckBox::indicator { width: 30px; height: 16px; border-radius: 8px;"
                                      " border: 1px solid %2; background: %3; }"
                                      "QCheckBox::indicator:checked { background: %4; border: 1px solid %4; }")
                           .arg(css(VornGlassTokens::textPrimary()), css(VornGlassTokens::borderStrong()),
                                css(VornGlassTokens::surface2()), css(accent())));
    box->setCursor(Qt::PointingHandCursor);
}

QWidget* divider(QWidget* parent)
{
    // The box has no layout and so no natural size: the fixed height gives the line its thickness,
    // and the expanding policy lets it run across the column.
    auto* line = new FilledBox(VornGlassTokens::borderSubtle(), 0, parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// The layout has no parent yet. The caller owns it until it is added to another layout or set on a
// widget.
QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Takes items from the front until takeAt returns null; each taken item then belongs to this
// function, which deletes it. Spacers hold neither widget nor layout and are simply deleted.
void clearLayout(QBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater waits for the event loop, so without hiding, the old widget would stay
            // visible beside its replacements until then.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            if (auto* box = qobject_cast<QBoxLayout*>(inner)) {
                // A nested box layout is emptied first, because deleting a layout does not delete
                // the widgets it arranged.
                clearLayout(box);
            }
        }
        delete item;
    }
}

// `content` is the caller's own pointer and is changed to the new widget; it may be null on the
// first call. `host` must already have a layout. Pointers the caller holds to controls inside the
// old content have to be set again, since those controls are deleted with it.
QVBoxLayout* renewPage(QWidget*& content, QWidget* host)
{
    if (content != nullptr) {
        // A hidden widget takes no room in the host's layout, so the new content gets the full
        // space while the old one waits for deletion.
        content->hide();
        content->deleteLater();
    }
    content = new QWidget(host);
    host->layout()->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// `column` must already belong to a widget, such as the one from renewPage, because that widget
// becomes the parent of the title and the hairline.
void addPageHeading(QVBoxLayout* column, std::string_view symbolName, const QString& title, QWidget* tabs,
                    int padding)
{
    QWidget* content = column->parentWidget();
    QHBoxLayout* header = row(12);
    header->setContentsMargins(padding, padding, padding, padding);
    // The stretch of 1 gives spare width to the title, which pushes the tabs to the right edge.
    header->addWidget(new KeloElidedLabel(withSymbol(symbolName, title), font(title3, QFont::Bold),
                                          VornGlassTokens::textPrimary(), Qt::ElideRight, content),
                      1);
    header->addWidget(tabs);
    column->addLayout(header);
    column->addWidget(divider(content));
}

} // namespace KeloToolsLook
