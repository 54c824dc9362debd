#pragma once

#include <string_view>
#include <vector>

#include "vornkit/ai/VornAIDiscoveredLocalModel.h"
#include "vornkit/ai/VornAIModelCatalogDocument.h"
#include "vornkit/ai/ui/VornUnifiedModelRowItem.h"
#include "vornkit/language/VornLanguage.h"

// Builds the settings card's one sorted model list: the managed credits models first, then local models the
// catalog does not describe, installed catalog models, cloud models and local catalog models not installed.
// Each catalog model appears once; a local model the catalog knows is shown as the catalog's row.
namespace VornUnifiedCatalogBuilder {

inline constexpr std::string_view managedProviderId = "zarquelon";
inline constexpr std::string_view managedRowPrefix = "zarquelon/";
inline constexpr std::string_view autoRouterModelId = "zarquelon-auto";

// Reads the host's physical memory once for the catalog models' RAM fit.
[[nodiscard]] std::vector<VornUnifiedModelRowItem> buildRows(const VornAIModelCatalogDocument& document,
                                                             const std::vector<VornAIDiscoveredLocalModel>& discoveredLocal,
                                                             VornLanguage language);
// The same with the host memory given, in gigabytes of 2^30 bytes.
[[nodiscard]] std::vector<VornUnifiedModelRowItem> buildRows(const VornAIModelCatalogDocument& document,
                                                             const std::vector<VornAIDiscoveredLocalModel>& discoveredLocal,
                                                             VornLanguage language, double hostRamGB);

} // namespace VornUnifiedCatalogBuilder
