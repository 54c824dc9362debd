#pragma once

#include <optional>
#include <string>

#include "vornkit/credits/VornDeviceSignInStart.h"
#include "vornkit/credits/ui/VornCreditsAuthLayout.h"
#include "vornkit/credits/ui/VornCreditsCardSource.h"
#include "vornkit/core/VornSecureBuffer.h"

// The sign-in block's own state: its three disclosures, the pasted connection code and whether the device code
// was copied. Every sign-in step belongs to the account; this holds only what the user is doing in the block.
class VornCreditsAuthUIState {
public:
    bool showOtherOptions = false;
    bool showManualToken = false;
    // The pasted code as typed; only a wiping buffer ever holds it.
    VornSecureBuffer manualTokenInput;
    bool showReconnectOptions = false;
    // Stays true for the life of the block, also when a new device code arrives.
    bool copiedCode = false;

    [[nodiscard]] VornCreditsAuthLayout layout(const VornCreditsCardSnapshot& snapshot) const;
    // Save is offered only for a code with something besides white space; the text itself goes out untrimmed.
    [[nodiscard]] bool canSaveManualToken() const { return hasToken(); }
    // Whether the pasted code holds something besides white space.
    [[nodiscard]] bool hasToken() const;
    // The account's answer to a saved code: success folds the block up; failure keeps the text for correcting.
    void finishManualSave(bool signedIn);

    // The page to type a device code on: the complete address when it is an openable web address, else the
    // plain one, else none.
    [[nodiscard]] static std::optional<std::string> deviceCodePage(const VornDeviceSignInStart& start);
};
