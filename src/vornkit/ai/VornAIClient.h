#pragma once

#include <functional>
#include <optional>
#include <string>

#include "vornkit/ai/VornAIConfig.h"
#include "vornkit/ai/VornAICreditsAccess.h"
#include "vornkit/ai/VornAIReplies.h"
#include "vornkit/net/http/VornHttpClient.h"
#include "vornkit/core/VornSecureBuffer.h"

// The chat-completion client: one system and one user prompt to one provider, answered whole or in pieces.
// It retries nothing and keeps nothing between calls; copies share the HTTP client and the credits account.
// Transport failures come through as VornHttpError, everything the client detects as VornAIClientError; a
// prompt that is not UTF-8 is VornJson::Error (naming none of its bytes) before anything is sent.
class VornAIClient {
public:
    using BillingCallback = std::function<void(std::optional<double> availableUSD, std::optional<double> creditsAvailable)>;
    // Receives each piece; returning false stops the stream (it ends without error).
    using PieceHandler = std::function<bool(const std::string& piece)>;

    // Idle limits: the request ends once no byte has come for this long.
    static constexpr std::chrono::seconds oneShotTimeout{90};
    static constexpr std::chrono::seconds streamingTimeout{180};
    static constexpr std::chrono::seconds connectTimeout{15};

    VornAIClient(VornHttpClient& http, VornAICreditsAccess& account, BillingCallback onBillingUpdate = {});

    // The reply text, trimmed.
    [[nodiscard]] std::string complete(const std::string& systemPrompt, const std::string& userPrompt,
                                       const VornAIConfig& config, const std::optional<VornSecureBuffer>& apiKey,
                                       const VornHttpCancellation* cancellation = nullptr) const;

    // Blocks until the reply has ended, handing each non-empty piece to `onPiece` as its line completes.
    // Cancellation, or `onPiece` returning false, ends it without error and without a balance report.
    void completeStreaming(const std::string& systemPrompt, const std::string& userPrompt, const VornAIConfig& config,
                           const std::optional<VornSecureBuffer>& apiKey, const PieceHandler& onPiece,
                           const VornHttpCancellation* cancellation = nullptr) const;

    // The request either call sends (endpoint and key checks first).
    [[nodiscard]] VornHttpRequest buildRequest(const std::string& systemPrompt, const std::string& userPrompt,
                                               const VornAIConfig& config, const std::optional<VornSecureBuffer>& apiKey,
                                               bool stream) const;

private:
    void notifyBillingUpdate(const VornAIReplies::BillingBalance& balance) const;

    VornHttpClient* m_http;
    VornAICreditsAccess* m_account;
    BillingCallback m_onBillingUpdate;
};
