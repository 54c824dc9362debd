#pragma once

#include <optional>
#include <string>

// What the sign-in block shows for one state of the account: derived anew at every redraw, never stored.
struct VornCreditsAuthLayout {
    // Signed in: only the "Switch Account" line, and the controls below it while it is open.
    bool showsSwitchAccountToggle = false;
    bool showsControls = false;
    bool browserButtonEnabled = true;
    // The browser sign-in is the one running: its button turns a spinner instead of the browser symbol.
    bool browserButtonSpins = false;
    bool showsProgressRow = false;
    // Waiting for the device approval (else: completing the browser sign-in).
    bool progressIsDeviceWait = false;
    std::optional<std::string> openBrowserURL;
    bool showsDeviceCodeRow = false;
    std::string deviceCode;
    std::optional<std::string> deviceCodePage;
    bool deviceButtonEnabled = true;

    bool operator==(const VornCreditsAuthLayout&) const = default;
};
