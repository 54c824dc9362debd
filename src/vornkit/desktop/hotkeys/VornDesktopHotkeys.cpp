/*
 * Builds the global hot-key manager from an X11 backend and a scheduler that hands each task to
 * the Qt application's queue, then passes ownership to the caller.
 */
#include "vornkit/desktop/hotkeys/VornDesktopHotkeys.h"

#include "vornkit/desktop/hotkeys/VornX11HotkeyBackend.h"
#include "vornkit/desktop/system/VornQueuedCall.h"

namespace VornDesktopHotkeys {

VornGlobalHotkeyManager::MainThreadScheduler mainThreadScheduler()
{
    return [](std::function<void()> task) { vornPostToApplication(std::move(task)); };
}

std::unique_ptr<VornGlobalHotkeyManager> makeGlobalHotkeyManager()
{
    return std::make_unique<VornGlobalHotkeyManager>(std::make_unique<VornX11HotkeyBackend>(), mainThreadScheduler());
}

} // namespace VornDesktopHotkeys
