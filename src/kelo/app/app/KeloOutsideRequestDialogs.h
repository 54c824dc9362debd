#pragma once

#include <filesystem>
#include <memory>

#include <QMessageBox>
#include <QString>

#include "vornkit/language/VornLanguage.h"

// The questions and notices of requests from outside the window: a vault file opened while an item is being
// edited, and a start that found the application's bus name held by a process that does not answer. Outside text
// in them (a path, a bus error) is spelled out.
namespace KeloOutsideRequestDialogs {

// "Switch to <path>? The item you are editing will be discarded." with Switch and Keep Editing; Keep Editing is
// the default and the Escape answer.
[[nodiscard]] std::unique_ptr<QMessageBox> switchVaultQuestion(const std::filesystem::path& vault,
                                                               VornLanguage language, QWidget* parent);
// Whether the answer to `switchVaultQuestion` was to switch.
[[nodiscard]] bool choseToSwitch(const QMessageBox& question);

// What a start says when the process holding the application's bus name did not take its documents; the bus's
// error, spelled out, follows in a paragraph of its own (the notice shows it behind its details button).
[[nodiscard]] QString runningInstanceSilentText(const QString& busError, VornLanguage language);
[[nodiscard]] std::unique_ptr<QMessageBox> runningInstanceSilentNotice(const QString& busError,
                                                                       VornLanguage language);

} // namespace KeloOutsideRequestDialogs
