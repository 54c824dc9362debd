#pragma once

#include <functional>
#include <string>

#include <QColor>
#include <QFont>
#include <QString>

#include "kelo/core/models/SecretEnvironment.h"

class KeloStudioContext;
class KeloStudioSettingsAndLinks;
class QLabel;
class QPushButton;
class QWidget;
class VornClock;

// The studio's small shared views as the shell's quick-access surfaces use them, behind one function each, so
// the panels do not depend on how the studio builds them.
namespace KeloShellDesign {

[[nodiscard]] QColor accent();
[[nodiscard]] QWidget* environmentPill(SecretEnvironment environment, QWidget* parent);
// The live one-time code of `totpURI`, compact.
[[nodiscard]] QWidget* totpLeafBadge(const std::string& totpURI, const VornClock& clock, QWidget* parent);
// A flat button holding the live one-time code of `totpURI`; its click is the caller's.
[[nodiscard]] QPushButton* totpBadgeButton(const std::string& totpURI, const VornClock& clock, QWidget* parent);
// The clipboard countdown with its clear action, in the language of the moment; empty while no countdown runs.
[[nodiscard]] QWidget* clipboardBanner(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                                       std::function<void()> onClear, QWidget* parent);

[[nodiscard]] inline QString qt(const std::string& text) { return QString::fromStdString(text); }
// The studio's font at `points` of the design (pixels at scale 1), optionally monospaced.
[[nodiscard]] QFont font(double points, QFont::Weight weight, bool monospaced = false);
// A one-pixel hairline across the panel.
[[nodiscard]] QWidget* divider(QWidget* parent);

} // namespace KeloShellDesign
