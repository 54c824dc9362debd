#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <QtCore/QString>
#include <QtGui/QColor>

#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/language/VornLanguage.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class VornGlassCard;

// The small building blocks every section of the item editor uses, so the sections read as layouts only.
// Texts the user typed are shown as plain text; controls carry an object name (for tests) and an accessible name.
namespace VaultItemEditorControls {

inline constexpr double sectionPadding = 14;
inline constexpr double sectionCornerRadius = 14;
inline constexpr int labelledFieldSpacing = 4;
inline constexpr int rowSpacing = 10;

// The caption above a field: caption size, semibold, secondary text colour.
[[nodiscard]] QLabel* fieldLabel(const QString& text, QWidget* parent = nullptr);
// A glass card of the editor with a leading-aligned stack of the given spacing.
[[nodiscard]] VornGlassCard* sectionCard(int spacing, QWidget* parent = nullptr);
// A one-line field in the glass style that wipes the text it held (see VornSecretLineEdit); `monospacedPoints` > 0
// sets a monospaced font of that size.
[[nodiscard]] QLineEdit* lineEdit(const QString& objectName, const QString& placeholder,
                                  double monospacedPoints = 0, QWidget* parent = nullptr);
// A multi-line plain-text editor on a dark rounded ground.
[[nodiscard]] QPlainTextEdit* textEditor(const QString& objectName, double monospacedPoints, double groundOpacity,
                                         QWidget* parent = nullptr);
// A card's heading row: its caption, then the given controls at the trailing edge.
[[nodiscard]] QHBoxLayout* headerRow(QLabel* caption, std::initializer_list<QWidget*> trailing);
// A label over a field, 4 points apart.
[[nodiscard]] QWidget* labelled(QLabel* label, QWidget* field, QWidget* parent = nullptr);
// A borderless symbol button ("minus.circle.fill" in the danger colour and the like).
[[nodiscard]] QToolButton* symbolButton(const QString& objectName, const QString& symbol, const QColor& colour,
                                        int size, QWidget* parent = nullptr);
// A glass or primary button of the sections, its text a little above caption2 size (the text comes later).
[[nodiscard]] QPushButton* glassButton(const QString& objectName, bool active, QWidget* parent = nullptr);
[[nodiscard]] QPushButton* primaryButton(const QString& objectName, QWidget* parent = nullptr);
// A check box without a visible label (its meaning is in the tooltip and accessible name).
[[nodiscard]] QCheckBox* bareToggle(const QString& objectName, QWidget* parent = nullptr);
// A pop-up picker in the glass style.
[[nodiscard]] QComboBox* picker(const QString& objectName, QWidget* parent = nullptr);

// Sets the text only when it differs, so a field the user is typing in keeps its cursor. A text holding
// characters that reorder how it is shown (a right-to-left override turns "KEY\u202eYEK" into what looks like
// "KEYKEY") stays exactly as stored and editable; the field carries a warning mark (`hiddenMarksName`) that says
// which characters are there, in the interface language.
void setText(QLineEdit* field, const std::string& text);
void setText(QPlainTextEdit* editor, const std::string& text);
inline constexpr const char* hiddenMarksName = "editor.hiddenMarks";
// Sets a button's text (as written, "&" included) and its accessible name.
void setButtonText(QPushButton* button, const QString& text);
void setPlaceholder(QLineEdit* field, const QString& placeholder);
[[nodiscard]] std::string utf8(const QString& text);
// A multi-line editor's text as UTF-8 in a wiping buffer; the text the editor handed over is wiped too.
[[nodiscard]] VornSecureBuffer secretText(const QPlainTextEdit& editor);
// `held` wiped, then set to `text`: a field of the draft replaced at each keystroke leaves no old copy behind.
void replaceSecret(std::string& held, std::string_view text);
[[nodiscard]] QString qtext(const std::string& text);
[[nodiscard]] QString localized(std::string_view en, std::string_view tr, VornLanguage language);

} // namespace VaultItemEditorControls
