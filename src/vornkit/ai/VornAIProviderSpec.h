#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "vornkit/ai/VornAILocalizedText.h"

// One provider entry of the model catalog. Every key is required; URLs and labels are kept as text.
struct VornAIProviderSpec {
    std::string id;
    std::string name;
    std::string shortName;
    std::string deployment;
    std::string apiFormat;
    std::string defaultBaseUrl;
    std::string chatPath;
    std::string modelsPath;
    std::string authType;
    std::string authHeader;
    bool requiresApiKey = false;
    std::string apiKeyPrefix;
    std::string website;
    std::string apiKeyUrl;
    std::string docsUrl;
    std::string status;
    std::string accentColor;
    std::int64_t sortOrder = 0;
    VornAILocalizedText description;

    // `deployment` lower-cased is exactly "local" (no trimming).
    [[nodiscard]] bool isLocal() const;
    bool operator==(const VornAIProviderSpec&) const = default;
};

void to_json(nlohmann::json& json, const VornAIProviderSpec& spec);
void from_json(const nlohmann::json& json, VornAIProviderSpec& spec);
