/*
 * Sends one chat request to the configured provider and gives back the reply whole or piece by
 * piece. Both ways start in buildRequest, which checks the endpoint and chooses the credential
 * before anything is sent, and both turn a failed HTTP status into an error parsed from the body.
 * For the credits provider, a balance found in the reply goes on through notifyBillingUpdate. When
 * streaming, the head callback creates the decoder that the line callback feeds, so the head has
 * to arrive before the first line.
 */
#include "vornkit/ai/VornAIClient.h"

#include "vornkit/ai/VornAIStreamDecoder.h"
#include "vornkit/ai/VornAIText.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/net/VornURL.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/net/http/VornHttpPolicy.h"

namespace {

// The account's saved token, trimmed; empty when there is none.
[[nodiscard]] VornSecureBuffer trimmedSavedToken(VornAICreditsAccess& account)
{
    // A missing token and one that trims to nothing both come back empty, so the caller has one
    // test to make.
    const std::optional<VornSecureBuffer> token = account.savedToken();
    return token ? VornAIText::trimmedSecret(token->view()) : VornSecureBuffer();
}

} // namespace

// Only the addresses of the HTTP client and the account are kept, so both must outlive this object
// and its copies.
VornAIClient::VornAIClient(VornHttpClient& http, VornAICreditsAccess& account, BillingCallback onBillingUpdate)
    : m_http(&http), m_account(&account), m_onBillingUpdate(std::move(onBillingUpdate))
{
}

VornHttpRequest VornAIClient::buildRequest(const std::string& systemPrompt, const std::string& userPrompt,
                                           const VornAIConfig& config, const std::optional<VornSecureBuffer>& apiKey,
                                           bool stream) const
{
    // Only the success of the parse matters here; the request keeps the configured text. A bad
    // endpoint is reported ahead of a missing key.
    if (!VornURL::parse(config.endpointURL)) {
        throw VornAIClientError::invalidEndpoint();
    }
    VornSecureBuffer key = apiKey ? VornAIText::trimmedSecret(apiKey->view()) : VornSecureBuffer();
    std::optional<VornSecureBuffer> credential;
    switch (config.provider) {
    // The credential stays unset even if a key was passed in, so the local provider gets no bearer
    // header.
    case VornAIProvider::ollamaLocal: break;
    case VornAIProvider::openAI:
        if (key.empty()) {
            throw VornAIClientError::missingAPIKey();
        }
        credential = std::move(key);
        break;
    case VornAIProvider::zarquelOnCredits:
        // A key given by the caller wins; the account is asked for its saved token only when that
        // key is absent or blank.
        if (!key.empty()) {
            credential = std::move(key);
        } else if (VornSecureBuffer token = trimmedSavedToken(*m_account); !token.empty()) {
            credential = std::move(token);
        } else {
            throw VornAIClientError::missingAPIKey();
        }
        break;
    }
    // A key or token goes only to https, or to http on this computer.
    VornHttpPolicy::requireAllowedURL(config.endpointURL);

    VornHttpRequest request;
    request.method = "POST";
    request.url = config.endpointURL;
    // An idle limit, as the platform's request time-out is: a reply that keeps arriving is never cut.
    request.totalTimeout = std::chrono::milliseconds(0);
    // With 180 seconds for a stream, pieces 100 seconds apart keep it alive however many there
    // are; the same silence would end a one-shot request, which has 90.
    request.idleTimeout = stream ? streamingTimeout : oneShotTimeout;
    request.connectTimeout = connectTimeout;
    // Taken from the same value that decides on the bearer header below, so the flag and the
    // header cannot disagree.
    request.carriesCredential = credential.has_value();
    request.headers.add("Content-Type", "application/json");
    if (stream && config.provider != VornAIProvider::ollamaLocal) {
        request.headers.add("Accept", "text/event-stream");
    }
    if (credential) {
        request.headers.addBearer(*credential);
    }
    // Depends on the provider alone, so the app header also goes out when the caller's own key is
    // used instead of the saved token.
    if (config.provider == VornAIProvider::zarquelOnCredits) {
        request.headers.add("X-Zarquel-App", m_account->appHeader());
    }
    nlohmann::json body = nlohmann::json::object();
    body["model"] = config.model;
    body["messages"] = nlohmann::json::array({{{"role", "system"}, {"content", systemPrompt}},
                                              {{"role", "user"}, {"content", userPrompt}}});
    if (stream) {
        body["stream"] = true;
    } else if (config.provider == VornAIProvider::ollamaLocal) {
        // Ollama's own API streams unless told otherwise, so the false has to be spelled out. The
        // other providers get no field for a one-shot request.
        body["stream"] = false;
    }
    // The strict dump: the library's own error would quote a byte of the prompt.
    request.body = VornJson::dumpCompact(body);
    return request;
}

std::string VornAIClient::complete(const std::string& systemPrompt, const std::string& userPrompt,
                                   const VornAIConfig& config, const std::optional<VornSecureBuffer>& apiKey,
                                   const VornHttpCancellation* cancellation) const
{
    const VornHttpRequest request = buildRequest(systemPrompt, userPrompt, config, apiKey, false);
    const VornHttpResponse response = m_http->send(request, cancellation);
    if (!vornIsSuccessStatus(response.status)) {
        throw VornAIReplies::parseHTTPError(response.status, response.body);
    }
    const auto object = VornAIReplies::parseObject(response.body);
    if (config.provider == VornAIProvider::zarquelOnCredits) {
        // The headers alone can give a balance, so this runs even when the body is not a JSON
        // object. It also comes before the text is looked for, so a reply without text still
        // updates the balance.
        const auto balance = VornAIReplies::extractBillingBalance(&response.headers, object ? &*object : nullptr);
        if (balance.availableUSD || balance.creditsAvailable) {
            notifyBillingUpdate(balance);
        }
    }
    if (object) {
        if (auto text = VornAIReplies::extractNonStreamingContent(*object)) {
            return std::move(*text);
        }
    }
    // Reached both when the body is no JSON object and when the object holds no text.
    throw VornAIClientError::emptyResponse();
}

void VornAIClient::completeStreaming(const std::string& systemPrompt, const std::string& userPrompt,
                                     const VornAIConfig& config, const std::optional<VornSecureBuffer>& apiKey,
                                     const PieceHandler& onPiece, const VornHttpCancellation* cancellation) const
{
    const VornHttpRequest request = buildRequest(systemPrompt, userPrompt, config, apiKey, true);
    // Empty until the head arrives, because the decoder needs the balance found in the headers to
    // start with.
    std::optional<VornAIStreamDecoder> decoder;
    bool consumerStopped = false;
    const auto onHead = [&](int status, const VornHttpHeaders& headers) {
        VornAIReplies::BillingBalance headerBalance;
        if (vornIsSuccessStatus(status) && config.provider == VornAIProvider::zarquelOnCredits) {
            headerBalance = VornAIReplies::extractBillingBalance(&headers, nullptr);
        }
        decoder.emplace(config.provider, headerBalance);
    };
    const auto onLine = [&](std::string_view line) {
        if (cancellation != nullptr && cancellation->isCancelled()) {
            // Cancellation seen here counts as a stop by the consumer, so the call ends quietly
            // below and reports no balance.
            consumerStopped = true;
            return false;
        }
        // Once onPiece has refused a piece, any later piece of the same line is dropped. If the
        // decoder itself ends the stream, consumerStopped stays false and the balance is still
        // reported.
        return decoder->treatLine(line, [&](std::string piece) {
            if (!consumerStopped && !onPiece(piece)) {
                consumerStopped = true;
            }
        }) && !consumerStopped;
    };
    VornHttpResponse response;
    try {
        response = m_http->streamLines(request, onHead, onLine, cancellation);
    } catch (const VornHttpError& error) {
        if (error.kind() == VornHttpError::Kind::cancelled) {
            return;
        }
        throw;
    }
    // Tested before consumerStopped, so a failed status is thrown even if the consumer has stopped
    // too.
    if (!vornIsSuccessStatus(response.status)) {
        throw VornAIReplies::parseHTTPError(response.status, response.body);
    }
    if (consumerStopped) {
        return;
    }
    // The decoder is tested as well because it exists only if the head callback ran.
    if (config.provider == VornAIProvider::zarquelOnCredits && decoder) {
        const auto& balance = decoder->balance();
        if (balance.availableUSD || balance.creditsAvailable) {
            notifyBillingUpdate(balance);
        }
    }
}

void VornAIClient::notifyBillingUpdate(const VornAIReplies::BillingBalance& balance) const
{
    // The callback replaces the account rather than adding to it: when one is set, the account is
    // not told the new balance.
    if (m_onBillingUpdate) {
        m_onBillingUpdate(balance.availableUSD, balance.creditsAvailable);
        return;
    }
    m_account->applyLiveBillingBalance(balance.availableUSD, balance.creditsAvailable);
}
