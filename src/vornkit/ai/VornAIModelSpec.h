/*
 * Describes a catalog model as plain data with value equality, together with the verdict on
 * whether a host has the memory to run it. The verdict depends on the deployment text, the
 * optional local specs and the two default constants; the other members play no part in it. A
 * member added here joins the equality by itself, but reaches JSON only when the field table used
 * by the conversions lists it too.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/ai/VornAILocalModelSpecs.h"
#include "vornkit/ai/VornAILocalizedList.h"
#include "vornkit/ai/VornAILocalizedText.h"
#include "vornkit/ai/VornAIModelCapabilities.h"
#include "vornkit/ai/VornAIModelModalities.h"
#include "vornkit/ai/VornAIModelPerformance.h"
#include "vornkit/ai/VornAIModelPricing.h"

// How well a local model fits the host's memory; `cloud` for models that do not run locally.
enum class VornAIRamFit { comfortable, tight, exceeds, cloud };

namespace VornAIRamFits {
[[nodiscard]] std::string_view rawValue(VornAIRamFit fit) noexcept;
// Exact, case-sensitive; nothing for any other text.
[[nodiscard]] std::optional<VornAIRamFit> fromRaw(std::string_view text) noexcept;
} // namespace VornAIRamFits

// One model entry of the catalog.
struct VornAIModelSpec {
    // Stands in as the minimum when the local specs give none.
    static constexpr double defaultMinimumRamGB = 8.0;
    // Derives a missing recommended figure from the minimum: 16 GB gives 24 GB.
    static constexpr double recommendedRamFactor = 1.5;

    std::string id;
    std::string providerId;
    std::string apiModelId;
    std::vector<std::string> aliases;
    std::string displayName;
    std::string family;
    std::string vendor;
    std::string tier;
    // Kept as free text; only "local", in whatever letter case, has a meaning for the methods
    // below.
    std::string deployment;
    std::string status;
    std::optional<std::string> releaseDate;
    std::optional<std::string> knowledgeCutoff;
    std::optional<std::string> license;
    std::int64_t contextWindow = 0;
    std::int64_t maxOutputTokens = 0;
    std::int64_t defaultMaxOutputTokens = 0;
    double defaultTemperature = 0;
    bool supportsTemperature = false;
    bool usesMaxCompletionTokens = false;
    VornAIModelModalities modalities;
    VornAIModelCapabilities capabilities;
    std::vector<std::string> reasoningEffortLevels;
    std::optional<VornAIModelPricing> pricing;
    std::optional<VornAIModelPerformance> performance;
    // When absent, the fit is `cloud` even if the deployment is local.
    std::optional<VornAILocalModelSpecs> localSpecs;
    std::vector<std::string> recommendedFor;
    std::vector<std::string> tags;
    std::int64_t sortOrder = 0;
    VornAILocalizedText summary;
    VornAILocalizedList strengths;
    VornAILocalizedList limitations;

    [[nodiscard]] bool isLocal() const;
    // `hostRamGB` in gigabytes of 2^30 bytes.
    [[nodiscard]] VornAIRamFit ramFit(double hostRamGB) const;
    bool operator==(const VornAIModelSpec&) const = default;
};

// Found by the JSON library through argument-dependent lookup, so both functions must stay in the
// struct's own namespace.
void to_json(nlohmann::json& json, const VornAIModelSpec& value);
void from_json(const nlohmann::json& json, VornAIModelSpec& value);
