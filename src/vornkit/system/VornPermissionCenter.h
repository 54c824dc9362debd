#pragma once

#include "vornkit/system/VornDisplaySession.h"
#include "vornkit/system/VornSystemPermissionKind.h"

// Answers whether the session lets this program watch and drive other programs. Nothing here ever asks the
// user: on X11 every client may read the screen and send input, so both are granted; under Wayland only the
// compositor's portals grant them, and those would prompt, so both read as not granted; without a display
// neither exists.
namespace VornPermissionCenter {

// `prompt` is accepted for the suite's callers and never shows anything.
[[nodiscard]] bool isAccessibilityGranted(bool prompt);
[[nodiscard]] bool isAccessibilityGranted(bool prompt, VornDisplayServer server);
[[nodiscard]] bool isScreenRecordingGranted();
[[nodiscard]] bool isScreenRecordingGranted(VornDisplayServer server);
// No settings page of this system governs these permissions, so there is nothing to open.
void openSystemSettings(VornSystemPermissionKind kind);

} // namespace VornPermissionCenter
