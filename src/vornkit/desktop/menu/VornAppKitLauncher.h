#pragma once

#include <memory>

#include <QObject>

#include "vornkit/desktop/menu/VornAppMenuController.h"

class QApplication;

// The one call that starts a suite application's event loop: it keeps the application delegate and the menu
// controller alive for the life of the process, then runs the loop. Windows place the menus on their own menu bars
// through `menuController()`.
namespace VornAppKitLauncher {

// Returns the event loop's exit code. Sets no window or tray policy; that is the delegate's.
int run(QApplication& application, std::unique_ptr<QObject> delegate, VornAppMenuConfiguration configuration);

// The controller `run` created, or nothing before it ran.
[[nodiscard]] VornAppMenuController* menuController();
// The delegate `run` keeps, or nothing.
[[nodiscard]] QObject* delegate();

// Installs delegate and controller without entering the loop (tests and programs with their own loop).
VornAppMenuController& install(std::unique_ptr<QObject> delegate, VornAppMenuConfiguration configuration);
// Drops what `install` kept, the controller first: its closures may name objects that go next.
void uninstall();

} // namespace VornAppKitLauncher
