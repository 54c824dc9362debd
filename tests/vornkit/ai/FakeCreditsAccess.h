/*
 * Stands in for a credits account: it answers from public fields that a test sets, and counts or
 * stores the calls made to it.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vornkit/ai/VornAICreditsAccess.h"

// A credits account with a settable token that records every token lookup and balance hand-over.
class FakeCreditsAccess final : public VornAICreditsAccess {
public:
    // Empty means no saved token; an empty string still counts as one in hasToken().
    std::optional<std::string> token;
    std::string gateway = "http://127.0.0.1:9";
    int tokenReads = 0;
    // Kept apart from tokenReads, so a test can tell a check for presence from a read of the token
    // itself.
    int presenceReads = 0;
    // In call order, with absent amounts kept as absent rather than as 0.
    std::vector<std::pair<std::optional<double>, std::optional<double>>> applied;

    std::optional<VornSecureBuffer> savedToken() override
    {
        ++tokenReads;
        if (!token) {
            return std::nullopt;
        }
        return VornSecureBuffer(*token);
    }
    bool hasToken() override
    {
        ++presenceReads;
        return token.has_value();
    }
    std::string gatewayBaseURL() override { return gateway; }
    std::string appHeader() override { return "VornKelo/1.0 Linux"; }
    void applyLiveBillingBalance(std::optional<double> usd, std::optional<double> credits) override
    {
        applied.emplace_back(usd, credits);
    }
};
