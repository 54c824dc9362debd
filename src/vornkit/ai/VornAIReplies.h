#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vornkit/ai/VornAIClientError.h"
#include "vornkit/net/http/VornHttpHeaders.h"

// Lenient reading of chat-service replies: a member of an unexpected type counts as absent, and nothing
// here throws for bad input.
namespace VornAIReplies {

struct BillingBalance {
    std::optional<double> availableUSD;
    std::optional<double> creditsAvailable;
    bool operator==(const BillingBalance&) const = default;
};

// Parses a reply body as JSON; nothing when it is not JSON (depth bounded).
[[nodiscard]] std::optional<nlohmann::json> parseObject(std::string_view body);

// Maps an error reply (status outside 200..299) to the client's error.
[[nodiscard]] VornAIClientError parseHTTPError(int statusCode, std::string_view body);
// Balance from the body's "zarquelon_billing" object first, then from the headers, figure by figure.
[[nodiscard]] BillingBalance extractBillingBalance(const VornHttpHeaders* headers, const nlohmann::json* object);
// A JSON number, or a string holding a decimal number; finite values only.
[[nodiscard]] std::optional<double> parseFiniteDouble(const nlohmann::json* value);
[[nodiscard]] std::optional<double> parseFiniteDouble(std::string_view text);

// The text of a one-shot reply (OpenAI shapes, then Ollama's "message", then "response").
[[nodiscard]] std::optional<std::string> extractNonStreamingContent(const nlohmann::json& object);
// The piece of an OpenAI-style stream event.
[[nodiscard]] std::optional<std::string> extractOpenAIStreamDelta(const nlohmann::json& object);
// The piece of an Ollama stream object.
[[nodiscard]] std::optional<std::string> extractOllamaStreamDelta(const nlohmann::json& object);

} // namespace VornAIReplies
