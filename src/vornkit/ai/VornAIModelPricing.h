#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// What a catalog model costs per million tokens. Optional keys may be missing or null and are left out
// when encoded; a present key of the wrong type fails like a required one.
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

void to_json(nlohmann::json& json, const VornAIModelPricing& value);
void from_json(const nlohmann::json& json, VornAIModelPricing& value);
