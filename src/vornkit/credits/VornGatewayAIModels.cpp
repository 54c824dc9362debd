/*
 * Converts the gateway's model listing and its providers to and from JSON, key by key. Both
 * readers fill a local object and move it into the output at the end, so a throw midway leaves the
 * caller's value unchanged.
 */
#include "vornkit/credits/VornGatewayAIModels.h"

#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const VornGatewayAIProvider& provider)
{
    // nlohmann::json makes an object of a list of pairs that begin with a string. The keys must
    // match those from_json() reads below.
    json = {{"id", provider.id},
            {"name", provider.name},
            {"description", provider.description},
            {"status", provider.status},
            {"price_multiplier", provider.priceMultiplier},
            {"hold_usd", provider.holdUSD},
            {"models", provider.models}};
}

void from_json(const nlohmann::json& json, VornGatewayAIProvider& provider)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "provider");
    VornGatewayAIProvider p;
    p.id = requireString(o, "id");
    p.name = requireString(o, "name");
    p.description = requireString(o, "description");
    p.status = requireString(o, "status");
    p.priceMultiplier = requireDouble(o, "price_multiplier");
    p.holdUSD = requireDouble(o, "hold_usd");
    p.models = asStringArray(require(o, "models"), "models");
    provider = std::move(p);
}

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
        // Runs the provider's from_json() above and keeps the reply's order; an empty array gives
        // an empty list.
        r.providers.push_back(element.get<VornGatewayAIProvider>());
    }
    r.aliases = asStringArray(require(o, "aliases"), "aliases");
    response = std::move(r);
}
