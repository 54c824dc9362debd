#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/core/VornClock.h"
#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/VornDeviceSignInStart.h"
#include "vornkit/credits/VornGatewayAIProvider.h"

enum class VornCreditsHealthStatus { disconnected, healthy, warning, critical };

// What the credits views show: sign-in, profile, providers, busy flags, the running sign-in and the last error.
struct VornCreditsAccountState {
    bool isSignedIn = false;
    std::optional<VornCreditAccountProfile> profile;
    std::vector<VornGatewayAIProvider> activeAIProviders;
    bool isRefreshing = false;
    bool isSigningIn = false;
    bool isSavingBudget = false;
    std::optional<std::string> pendingConnectURL;
    std::optional<VornDeviceSignInStart> pendingDeviceSignIn;
    std::optional<VornClock::TimePoint> lastSyncedAt;
    std::optional<std::string> lastError;

    bool operator==(const VornCreditsAccountState&) const = default;

    // The profile's own current-app budget, else the entry of its list named `appName` in any letter case.
    [[nodiscard]] std::optional<VornAppBudgetStatus> currentAppBudget(std::string_view appName) const;
    [[nodiscard]] std::vector<VornBudgetWarning> budgetWarnings() const;
    [[nodiscard]] VornCreditsHealthStatus healthStatus(std::string_view appName) const;
};
