#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/VornDeviceSignInStart.h"
#include "vornkit/credits/ui/VornBudgetEditorUIState.h"

#include "vornkit/localization/VornLanguage.h"

// The connection health a status dot shows.
enum class VornCreditsHealth { disconnected, healthy, warning, critical };

// What the credits views read of the credits account, taken at one moment.
struct VornCreditsCardSnapshot {
    bool isSignedIn = false;
    bool hasProfile = false;
    std::optional<std::string> email;
    std::int64_t availableMicros = 0;
    std::int64_t creditUnitMicros = 1000;
    bool isRefreshing = false;
    bool isSigningIn = false;
    std::optional<std::string> lastError;
    VornCreditsHealth health = VornCreditsHealth::disconnected;
    std::string currentAppName;
    // A budget record for the running app, and how many warnings the gateway gave.
    bool hasCurrentAppBudget = false;
    std::size_t budgetWarningCount = 0;
    std::optional<VornAppBudgetStatus> currentAppBudget;
    std::vector<VornBudgetWarning> budgetWarnings;
    // The whole profile (held credits, low-balance flag) for the wallet views.
    std::optional<VornCreditAccountProfile> profile;
    // The portal's connect page of a running browser sign-in, and a device sign-in waiting for approval.
    std::optional<std::string> pendingConnectURL;
    std::optional<VornDeviceSignInStart> pendingDeviceSignIn;

    bool operator==(const VornCreditsCardSnapshot&) const = default;
};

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
    virtual void saveManualToken(std::string token, SignInCompletion done) = 0;
    virtual void openTopUpPage(VornLanguage language) = 0;
    virtual void openBudgetsPage(VornLanguage language) = 0;
    // Where the budget editor reads and writes the running app's caps; none hides the editor.
    [[nodiscard]] virtual VornBudgetEditorSource* budgetEditor() { return nullptr; }
};
