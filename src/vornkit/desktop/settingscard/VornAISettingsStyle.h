#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include <initializer_list>
#include <string_view>

#include "vornkit/ai/ui/VornAIUnifiedSettingsModel.h"
#include "vornkit/credits/ui/VornLanguageAwareUIState.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Colours and small building blocks shared by the AI and credits settings widgets; the colours themselves are the
// framework's glass tokens.
namespace VornAISettingsStyle {

[[nodiscard]] QColor tint(VornAITint tint, const QColor& accent);
[[nodiscard]] QColor withAlpha(QColor color, double alpha);
// "rgba(r, g, b, a)" for style sheets.
using VornGlassTokens::css;

[[nodiscard]] QString qs(std::string_view text);
// A label for texts that may come from the catalog or a server: plain text, never rich text.
[[nodiscard]] QLabel* label(const QString& text, double pixelSize, QFont::Weight weight, const QColor& color,
                            QWidget* parent = nullptr);
// A drawn symbol in place of a text glyph, so every desktop shows the same mark.
[[nodiscard]] QLabel* symbolLabel(const QString& name, int size, const QColor& colour);
// A column on `owner` and a row to be placed, both with the given spacing and without margins unless asked.
QVBoxLayout* vbox(QWidget* owner, int spacing, int margin = 0);
QHBoxLayout* hbox(int spacing);
// Hides `widget`, deletes it once its events are through and forgets it; nothing when it is already null.
void discard(QWidget*& widget);
// A capsule with text in `tint` on the tint at low opacity.
[[nodiscard]] QLabel* chip(const QString& text, const QColor& tint, double pixelSize = 10, double padH = 6,
                           double padV = 2);
// The glass secondary button and the primary (white) button.
[[nodiscard]] QPushButton* glassButton(const QString& text, bool isActive = false);
[[nodiscard]] QPushButton* primaryButton(const QString& text);
// The settings views size every text in pixels; the shared glass buttons and fields come sized in typographic
// points, which on a 96-dpi screen is a third larger than the text around them. These bring them in line.
inline constexpr int controlTextPixels = 13;
void fitControlText(QWidget* control, QFont::Weight weight);
void fitFieldText(QLineEdit* field);
// Runs a task later on the application's thread: language changes may be posted from any thread, and the views'
// UI states raise their revision there.
[[nodiscard]] VornLanguageAwareUIState::Dispatcher uiThreadDispatcher();
// The account's last error: the warning symbol and the wrapped text on a faint danger ground.
[[nodiscard]] QWidget* errorBanner(const QString& text, int padding, double textPixels, const QString& textName);

// Replaces `body` by a new, empty one (not yet placed) and returns its column of `spacing`. The `kept` blocks
// (null ones skipped) leave the old body for `owner`, hidden, before the old body is deleted.
[[nodiscard]] QVBoxLayout* renewBody(QWidget*& body, QWidget* owner, std::initializer_list<QWidget*> kept,
                                     int spacing);

} // namespace VornAISettingsStyle
