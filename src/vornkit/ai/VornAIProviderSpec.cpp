#include "vornkit/ai/VornAIProviderSpec.h"

#include "vornkit/ai/VornAIText.h"
#include "vornkit/json/VornJson.h"

bool VornAIProviderSpec::isLocal() const
{
    return VornAIText::lowercased(deployment) == "local";
}

void to_json(nlohmann::json& json, const VornAIProviderSpec& spec)
{
    json = nlohmann::json{{"id", spec.id},
                          {"name", spec.name},
                          {"shortName", spec.shortName},
                          {"deployment", spec.deployment},
                          {"apiFormat", spec.apiFormat},
                          {"defaultBaseUrl", spec.defaultBaseUrl},
                          {"chatPath", spec.chatPath},
                          {"modelsPath", spec.modelsPath},
                          {"authType", spec.authType},
                          {"authHeader", spec.authHeader},
                          {"requiresApiKey", spec.requiresApiKey},
                          {"apiKeyPrefix", spec.apiKeyPrefix},
                          {"website", spec.website},
                          {"apiKeyUrl", spec.apiKeyUrl},
                          {"docsUrl", spec.docsUrl},
                          {"status", spec.status},
                          {"accentColor", spec.accentColor},
                          {"sortOrder", spec.sortOrder},
                          {"description", spec.description}};
}

void from_json(const nlohmann::json& json, VornAIProviderSpec& spec)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "provider");
    VornAIProviderSpec s;
    s.id = requireString(o, "id");
    s.name = requireString(o, "name");
    s.shortName = requireString(o, "shortName");
    s.deployment = requireString(o, "deployment");
    s.apiFormat = requireString(o, "apiFormat");
    s.defaultBaseUrl = requireString(o, "defaultBaseUrl");
    s.chatPath = requireString(o, "chatPath");
    s.modelsPath = requireString(o, "modelsPath");
    s.authType = requireString(o, "authType");
    s.authHeader = requireString(o, "authHeader");
    s.requiresApiKey = requireBool(o, "requiresApiKey");
    s.apiKeyPrefix = requireString(o, "apiKeyPrefix");
    s.website = requireString(o, "website");
    s.apiKeyUrl = requireString(o, "apiKeyUrl");
    s.docsUrl = requireString(o, "docsUrl");
    s.status = requireString(o, "status");
    s.accentColor = requireString(o, "accentColor");
    s.sortOrder = requireInt64(o, "sortOrder");
    s.description = require(o, "description").get<VornAILocalizedText>();
    spec = std::move(s);
}
