#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/VornDeviceSignInStart.h"
#include "vornkit/credits/ui/VornBudgetEditorUIState.h"
#include "vornkit/credits/ui/VornCreditsCardSnapshot.h"

#include "vornkit/language/VornLanguage.h"
#include "vornkit/core/VornSecureBuffer.h"

// The credits account as the settings views see it: state and the actions they may start. The views never
// reach the gateway, the account file or the browser themselves; the account does, and reports back through
// the observers (on any thread; each view moves the news to its own).
class VornCreditsCardSource {
public:
    // Reports, on any thread, whether the account is signed in afterwards.
    using SignInCompletion = std::function<void(bool signedIn)>;

    virtual ~VornCreditsCardSource() = default;

    [[nodiscard]] virtual VornCreditsCardSnapshot snapshot() const = 0;
    // Every view on the account registers its own observer (a header pill and a settings card may both be shown).
    [[nodiscard]] virtual int addObserver(std::function<void()> observer) = 0;
    virtual void removeObserver(int id) = 0;

    virtual void refreshIfStale(int maxAgeSeconds) = 0;
    virtual void refresh() = 0;
    virtual void signOut() = 0;
    // The sign-ins run in the account; their progress arrives through the snapshot.
    virtual void startOneClickSignIn() = 0;
    virtual void startDeviceSignIn() = 0;
    virtual void cancelPendingSignIn() = 0;
    // Stores a pasted connection code (the account trims and checks it) and refreshes the profile.
    virtual void saveManualToken(VornSecureBuffer token, SignInCompletion done) = 0;
    virtual void openTopUpPage(VornLanguage language) = 0;
    virtual void openBudgetsPage(VornLanguage language) = 0;
    // Where the budget editor reads and writes the running app's caps; none hides the editor.
    [[nodiscard]] virtual VornBudgetEditorSource* budgetEditor() { return nullptr; }
};
