/*
 * Builds a provider configuration from caller choices and moves it to and from JSON. Both JSON
 * directions share a single field table, so key names cannot drift apart between writing and
 * reading.
 */
#include "vornkit/ai/VornAIConfig.h"

#include "vornkit/json/VornJsonFields.h"

VornAIConfig VornAIConfig::make(VornAIProvider provider, std::optional<std::string> endpointURL,
                                std::optional<std::string> model)
{
    VornAIConfig config;
    config.provider = provider;
    // Only an absent value takes the default: an endpoint given as "" stays "", and the same holds
    // for the model below.
    config.endpointURL = endpointURL ? std::move(*endpointURL) : VornAIProviders::defaultEndpoint(provider);
    config.model = model ? std::move(*model) : std::string(VornAIProviders::defaultModel(provider));
    return config;
}

namespace {

const auto& aiConfigFields()
{
    using VornJsonFields::field;
    using S = VornAIConfig;
    static const auto table = VornJsonFields::table<S>(
        "config", field("provider", &S::provider), field("endpointURL", &S::endpointURL),
        field("model", &S::model));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAIConfig& config)
{
    json = VornJsonFields::write(config, aiConfigFields());
}

void from_json(const nlohmann::json& json, VornAIConfig& config)
{
    config = VornJsonFields::read(json, aiConfigFields());
}
