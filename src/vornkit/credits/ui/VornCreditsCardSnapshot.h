#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/VornDeviceSignInStart.h"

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
