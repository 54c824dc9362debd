#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/ai/VornAIModelPricing.h"
#include "vornkit/ai/VornAIModelSpec.h"
#include "vornkit/ai/ui/VornAIModelFilterCategory.h"

// One selectable chat model of the AI settings card, whatever serves it: a managed credits model, a catalog
// model or a model a local server reported. `id` is its identity in lists.
struct VornUnifiedModelRowItem {
    std::string id;
    std::string apiModelId;
    std::string displayName;
    std::string providerId;
    std::string vendor;
    bool isZarquelOnManaged = false;
    bool isManagedAutoRouter = false;
    bool isLocal = false;
    bool isInstalledLocally = false;
    std::int64_t contextWindow = 0;
    std::optional<VornAIModelPricing> pricing;
    std::optional<double> minRamGb;
    std::optional<double> recommendedRamGb;
    std::optional<std::int64_t> localSizeBytes;
    VornAIRamFit ramFit = VornAIRamFit::cloud;
    bool supportsVision = false;
    bool supportsReasoning = false;
    bool supportsTools = false;
    std::string summaryText;
    std::vector<std::string> tags;
    std::int64_t sortPriority = 0;
    std::optional<std::string> ollamaTag;

    // In the list for this chip and search text: the chip's rule, then the trimmed, case-insensitive query as a
    // substring of the name, model id, vendor, provider, summary or a tag (a blank query matches).
    [[nodiscard]] bool matches(VornAIModelFilterCategory category, std::string_view query) const;

    bool operator==(const VornUnifiedModelRowItem&) const = default;
};
