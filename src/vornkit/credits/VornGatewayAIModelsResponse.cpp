#include "vornkit/credits/VornGatewayAIModelsResponse.h"

#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const VornGatewayAIModelsResponse& response)
{
    json = {{"credit_unit_micros", response.creditUnitMicros},
            {"providers", response.providers},
            {"aliases", response.aliases}};
}

void from_json(const nlohmann::json& json, VornGatewayAIModelsResponse& response)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "AI models");
    VornGatewayAIModelsResponse r;
    r.creditUnitMicros = requireInt64(o, "credit_unit_micros");
    for (const auto& element : requireArray(o, "providers")) {
        r.providers.push_back(element.get<VornGatewayAIProvider>());
    }
    r.aliases = requireStringArray(o, "aliases");
    response = std::move(r);
}
