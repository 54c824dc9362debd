#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// How fast and good a catalog model is estimated to be. Optional keys may be missing or null and are left
// out when encoded; a present key of the wrong type fails like a required one.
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

void to_json(nlohmann::json& json, const VornAIModelPerformance& value);
void from_json(const nlohmann::json& json, VornAIModelPerformance& value);
