#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The four records that describe a catalog model: what it takes and gives, what it can do, what it costs per
// million tokens, and how fast and good it is estimated to be. Optional keys may be missing or null and are
// left out when encoded; a present key of the wrong type fails like a required one.

struct VornAIModelModalities {
    std::vector<std::string> input;
    std::vector<std::string> output;
    bool operator==(const VornAIModelModalities&) const = default;
};

struct VornAIModelCapabilities {
    bool toolCalling = false;
    bool parallelToolCalling = false;
    bool vision = false;
    bool reasoning = false;
    bool structuredOutputs = false;
    bool jsonMode = false;
    bool streaming = false;
    bool systemPrompt = false;
    bool promptCaching = false;
    bool webSearch = false;
    bool computerUse = false;
    bool codeExecution = false;
    bool pdfInput = false;
    bool audioInput = false;
    bool audioOutput = false;
    bool operator==(const VornAIModelCapabilities&) const = default;
};

struct VornAIModelPricing {
    std::string currency;
    std::optional<double> inputPer1M;
    std::optional<double> outputPer1M;
    std::optional<double> cachedInputPer1M;
    std::optional<double> cacheWritePer1M;
    std::optional<double> batchInputPer1M;
    std::optional<double> batchOutputPer1M;
    bool freeTierAvailable = false;

    // Neither input nor output tokens cost anything (an absent price costs nothing).
    [[nodiscard]] bool isFree() const;
    bool operator==(const VornAIModelPricing&) const = default;
};

struct VornAIModelPerformance {
    std::string speedTier;
    std::optional<std::int64_t> tokensPerSecEstimate;
    std::optional<std::int64_t> ttftMsEstimate;
    std::optional<std::int64_t> qualityScore;
    std::optional<std::int64_t> codingScore;
    std::optional<std::int64_t> agenticScore;
    std::optional<std::int64_t> visionScore;
    std::optional<std::int64_t> reasoningScore;
    bool operator==(const VornAIModelPerformance&) const = default;
};

void to_json(nlohmann::json& json, const VornAIModelModalities& value);
void from_json(const nlohmann::json& json, VornAIModelModalities& value);
void to_json(nlohmann::json& json, const VornAIModelCapabilities& value);
void from_json(const nlohmann::json& json, VornAIModelCapabilities& value);
void to_json(nlohmann::json& json, const VornAIModelPricing& value);
void from_json(const nlohmann::json& json, VornAIModelPricing& value);
void to_json(nlohmann::json& json, const VornAIModelPerformance& value);
void from_json(const nlohmann::json& json, VornAIModelPerformance& value);

namespace VornAICatalogJson {

// Writes `value` under `key` only when present.
template <typename T>
void putOptional(nlohmann::json& object, const char* key, const std::optional<T>& value)
{
    if (value) {
        object[key] = *value;
    }
}

} // namespace VornAICatalogJson
