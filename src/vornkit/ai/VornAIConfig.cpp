#include "vornkit/ai/VornAIConfig.h"

#include "vornkit/json/VornJson.h"

VornAIConfig VornAIConfig::make(VornAIProvider provider, std::optional<std::string> endpointURL,
                                std::optional<std::string> model)
{
    VornAIConfig config;
    config.provider = provider;
    config.endpointURL = endpointURL ? std::move(*endpointURL) : VornAIProviders::defaultEndpoint(provider);
    config.model = model ? std::move(*model) : std::string(VornAIProviders::defaultModel(provider));
    return config;
}

void to_json(nlohmann::json& json, const VornAIConfig& config)
{
    json = nlohmann::json::object();
    json["provider"] = config.provider;
    json["endpointURL"] = config.endpointURL;
    json["model"] = config.model;
}

void from_json(const nlohmann::json& json, VornAIConfig& config)
{
    const auto& object = VornJson::requireObject(json, "config");
    VornAIConfig decoded;
    decoded.provider = VornJson::require(object, "provider").get<VornAIProvider>();
    decoded.endpointURL = VornJson::requireString(object, "endpointURL");
    decoded.model = VornJson::requireString(object, "model");
    config = std::move(decoded);
}
