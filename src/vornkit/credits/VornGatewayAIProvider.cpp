#include "vornkit/credits/VornGatewayAIProvider.h"

#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const VornGatewayAIProvider& provider)
{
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
    p.models = requireStringArray(o, "models");
    provider = std::move(p);
}
