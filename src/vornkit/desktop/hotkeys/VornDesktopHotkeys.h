#pragma once

#include <memory>

#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"

// Wiring of the global hot-key manager for the desktop program: the X11 backend and the Qt main thread.
namespace VornDesktopHotkeys {

// Posts tasks to the Qt application's main thread; needs a QCoreApplication.
[[nodiscard]] VornGlobalHotkeyManager::MainThreadScheduler mainThreadScheduler();
// A manager over the X11 backend of the current session; without X11 every registration is refused.
[[nodiscard]] std::unique_ptr<VornGlobalHotkeyManager> makeGlobalHotkeyManager();

} // namespace VornDesktopHotkeys
