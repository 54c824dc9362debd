#pragma once

#include <QString>

#include <string_view>

class QAction;
class QWidget;

// Text that is data (item fields, file names, catalogue, server and translated texts) put into widgets so that it
// shows as written: never guessed to be rich text, never a keyboard mnemonic, never reordered by the
// bidirectional controls it carries.
namespace VornWidgetText {

// Gives `widget` a tooltip that shows `text` literally, and `text` itself as its accessible description. Qt guesses
// rich text in a tooltip (and loads an `<img>` source), so the tooltip holds the text escaped, inside rich text that
// keeps its spaces and line breaks; it wraps at Qt's tooltip width, long runs without blanks too (between their
// characters). A screen reader hears a widget's description, and where there is none Qt hands it the tooltip,
// markup and all: the description is the same words as plain text. An empty text leaves neither.
void setPlainToolTip(QWidget& widget, const QString& text);
// The same tooltip on an action (a menu entry, which has no description of its own). A tool button that takes the
// action as its default one takes its tooltip too: such a button is given its own with the call above.
void setPlainToolTip(QAction& action, const QString& text);

// A button, action or menu text whose "&" shows as itself and registers no shortcut.
[[nodiscard]] QString escapedMnemonic(const QString& text);
// What a text in mnemonic form shows, for widgets that draw their text themselves: "&&" as "&", a single "&"
// dropped (as Qt's own buttons show it).
[[nodiscard]] QString shownMnemonicText(const QString& text);

// One piece of item text (UTF-8) for a one-line place: controls and the bidirectional embedding, override and
// isolate characters spelled out as "\x1b" and "\u202e", and a text that holds a right-to-left character set in
// a first-strong isolate, so it cannot reorder what stands beside it. Text without such characters reads the same
// isolated or not and is left as it is.
[[nodiscard]] QString itemText(std::string_view utf8);
// As `itemText` for a one-line preview of a value that may span lines: each line break shows as a space.
[[nodiscard]] QString itemPreview(std::string_view utf8);
// As `itemText` for a value that may span lines, such as notes: line feeds and tabs stay.
[[nodiscard]] QString itemLines(std::string_view utf8);

} // namespace VornWidgetText
