#pragma once

#include <optional>
#include <string>

#include "vornkit/core/VornSecureBuffer.h"

// What the chat client needs of the credits account: the saved token, the gateway address, the app header
// and the live balance hand-over. The credits account implements it; tests pass their own.
class VornAICreditsAccess {
public:
    virtual ~VornAICreditsAccess() = default;

    // The bearer token saved for the current gateway, trimmed, or nothing.
    [[nodiscard]] virtual std::optional<VornSecureBuffer> savedToken() = 0;
    // Whether a token is saved, for callers that need no more than that.
    [[nodiscard]] virtual bool hasToken() = 0;
    // The gateway base URL without a trailing "/" (read anew for every request).
    [[nodiscard]] virtual std::string gatewayBaseURL() = 0;
    // The app identification for the "X-Zarquel-App" header.
    [[nodiscard]] virtual std::string appHeader() = 0;
    // The shared credits store's live balance update; absent figures are ignored.
    virtual void applyLiveBillingBalance(std::optional<double> availableUSD, std::optional<double> creditsAvailable) = 0;
};
