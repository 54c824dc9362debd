#pragma once

#include <vector>

#include "vornkit/desktop/menu/VornAppMenuController.h"

class VornKeloAppDelegate;

// The windowed program's start: one instance per user (a second start hands its documents to the first and
// ends), the delegate and the application's menus, then the event loop until the user quits or the process is
// asked to end (SIGTERM, SIGINT, SIGHUP), which tears down in order like a quit but asks nothing: the item
// editor's draft is saved (or named at the next unlock) and the vault locked.
namespace VornKeloMain {

// A signal ends the program within this many seconds, whatever its shutdown waits for.
inline constexpr unsigned terminationBoundSeconds = 15;

[[nodiscard]] int main(int argc, char** argv);

// The File menu's six entries and the Vault menu, over the delegate and its view model.
[[nodiscard]] std::vector<VornMenuElement> fileMenuItems(VornKeloAppDelegate& delegate);
[[nodiscard]] VornCustomMenu vaultMenu(VornKeloAppDelegate& delegate);
[[nodiscard]] VornAppMenuConfiguration menuConfiguration(VornKeloAppDelegate& delegate);

} // namespace VornKeloMain
