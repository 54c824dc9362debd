#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "vornkit/ai/VornAIProvider.h"

// Which provider, endpoint URL and model one chat request uses. Values are stored as given, never trimmed;
// an endpoint that is not a URL is reported when a request is built.
struct VornAIConfig {
    VornAIProvider provider = VornAIProvider::ollamaLocal;
    std::string endpointURL;
    std::string model;

    // An absent endpoint or model becomes the provider's default, read now.
    [[nodiscard]] static VornAIConfig make(VornAIProvider provider, std::optional<std::string> endpointURL = std::nullopt,
                                           std::optional<std::string> model = std::nullopt);

    bool operator==(const VornAIConfig&) const = default;
};

// JSON object {"provider", "endpointURL", "model"}; all three required (VornJson::Error otherwise).
void to_json(nlohmann::json& json, const VornAIConfig& config);
void from_json(const nlohmann::json& json, VornAIConfig& config);
