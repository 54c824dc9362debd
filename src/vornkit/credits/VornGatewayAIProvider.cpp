/*
 * Converts one provider to and from JSON through a single field table shared by both directions.
 */
#include "vornkit/credits/VornGatewayAIProvider.h"

#include "vornkit/json/VornJsonFields.h"

namespace {

const auto& gatewayAIProviderFields()
{
    using VornJsonFields::field;
    using S = VornGatewayAIProvider;
    // A key is tied to its member here, so renaming a member leaves the JSON unchanged, while
    // editing a string changes what is read and written.
    static const auto table = VornJsonFields::table<S>(
        "provider", field("id", &S::id), field("name", &S::name), field("description", &S::description),
        field("status", &S::status), field("price_multiplier", &S::priceMultiplier),
        field("hold_usd", &S::holdUSD), field("models", &S::models));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornGatewayAIProvider& provider)
{
    json = VornJsonFields::write(provider, gatewayAIProviderFields());
}

void from_json(const nlohmann::json& json, VornGatewayAIProvider& provider)
{
    provider = VornJsonFields::read(json, gatewayAIProviderFields());
}
