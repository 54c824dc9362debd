/*
 * Derives what the sign-in block shows from an account snapshot plus the block's own disclosure
 * flags, and tidies those flags after a pasted code is saved. layout() changes nothing, so it can
 * be called at every redraw.
 */
#include "vornkit/credits/ui/VornCreditsAuthUIState.h"

#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/system/VornURLOpener.h"

VornCreditsAuthLayout VornCreditsAuthUIState::layout(const VornCreditsCardSnapshot& snapshot) const
{
    VornCreditsAuthLayout layout;
    layout.showsSwitchAccountToggle = snapshot.isSignedIn;
    // Signed out, the controls are always open; signed in, only after the user unfolds them.
    layout.showsControls = !snapshot.isSignedIn || showReconnectOptions;
    const bool deviceWaiting = snapshot.pendingDeviceSignIn.has_value();
    layout.browserButtonEnabled = !snapshot.isSigningIn;
    layout.browserButtonSpins = snapshot.isSigningIn && !deviceWaiting;
    layout.showsProgressRow = snapshot.isSigningIn;
    layout.progressIsDeviceWait = deviceWaiting;
    // The link needs a running browser sign-in whose address has already arrived; a waiting device
    // sign-in suppresses it.
    if (snapshot.isSigningIn && !deviceWaiting && snapshot.pendingConnectURL) {
        layout.openBrowserURL = snapshot.pendingConnectURL;
    }
    if (deviceWaiting) {
        layout.showsDeviceCodeRow = true;
        layout.deviceCode = snapshot.pendingDeviceSignIn->userCode;
        layout.deviceCodePage = deviceCodePage(*snapshot.pendingDeviceSignIn);
    }
    layout.deviceButtonEnabled = !snapshot.isSigningIn;
    return layout;
}

bool VornCreditsAuthUIState::hasToken() const
{
    return !VornPlainText::trimWhitespaceAndNewlines(manualTokenInput.view()).empty();
}

void VornCreditsAuthUIState::finishManualSave(bool signedIn)
{
    if (!signedIn) {
        return;
    }
    // Wiped only on success, so that a rejected code stays in the field.
    manualTokenInput.wipe();
    showManualToken = false;
    showOtherOptions = false;
    showReconnectOptions = false;
}

std::optional<std::string> VornCreditsAuthUIState::deviceCodePage(const VornDeviceSignInStart& start)
{
    // The complete address is tried first; an address that cannot be opened is never offered.
    if (VornURLOpener::isOpenable(start.verificationURIComplete)) {
        return start.verificationURIComplete;
    }
    if (VornURLOpener::isOpenable(start.verificationURI)) {
        return start.verificationURI;
    }
    return std::nullopt;
}
