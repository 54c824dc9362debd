#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/ai/VornAIModelSpec.h"
#include "vornkit/ai/VornAIProviderSpec.h"

// The whole model catalog (`models.json`) with its lookups. Every key is required; one bad entry fails the
// whole document. The lookups scan in document order, so document order decides every tie.
struct VornAIModelCatalogDocument {
    std::int64_t schemaVersion = 0;
    std::string catalogVersion;
    std::string updatedAt;
    std::int64_t ttlSeconds = 0;
    std::string source;
    std::vector<VornAIProviderSpec> providers;
    std::vector<VornAIModelSpec> models;

    // Decodes catalog bytes; VornJson::Error for anything that is not a valid document.
    [[nodiscard]] static VornAIModelCatalogDocument decode(std::string_view bytes);

    // The first provider whose id matches without regard to letter case (the argument is not trimmed).
    [[nodiscard]] std::optional<VornAIProviderSpec> provider(std::string_view id) const;
    // The first model named by `idOrAlias` (trimmed, case-insensitive) by id, API model id or alias.
    [[nodiscard]] std::optional<VornAIModelSpec> model(std::string_view idOrAlias) const;
    // The model query (named apart from the field): models passing every given filter, in document order; empty texts and false flags filter nothing.
    [[nodiscard]] std::vector<VornAIModelSpec> filteredModels(std::optional<std::string_view> providerId,
                                                              std::optional<std::string_view> deployment,
                                                      std::optional<std::string_view> recommendedFor,
                                                      bool requiringToolCalling, bool requiringVision) const;

    bool operator==(const VornAIModelCatalogDocument&) const = default;
};

void to_json(nlohmann::json& json, const VornAIModelCatalogDocument& document);
void from_json(const nlohmann::json& json, VornAIModelCatalogDocument& document);
