#pragma once

#include <optional>
#include <string>

#include "vornkit/ai/VornAICreditsAccess.h"
#include "vornkit/ai/VornAICreditsGateway.h"

// Gateway address and app header from VornAICreditsGateway, no saved token, and no balance store: the wiring
// until a signed-in credits account is given.
class VornAIAnonymousCreditsAccess final : public VornAICreditsAccess {
public:
    [[nodiscard]] std::optional<VornSecureBuffer> savedToken() override { return std::nullopt; }
    [[nodiscard]] bool hasToken() override { return false; }
    [[nodiscard]] std::string gatewayBaseURL() override { return VornAICreditsGateway::resolvedGatewayURL(); }
    [[nodiscard]] std::string appHeader() override { return VornAICreditsGateway::currentAppHeader(); }
    void applyLiveBillingBalance(std::optional<double>, std::optional<double>) override {}
};
