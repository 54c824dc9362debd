/*
 * Converts the model listing to and from JSON through one table of keys and members, so a new
 * field is added there once for both directions.
 */
#include "vornkit/credits/VornGatewayAIModelsResponse.h"

#include "vornkit/json/VornJsonFields.h"

namespace {

const auto& gatewayAIModelsResponseFields()
{
    using VornJsonFields::field;
    using S = VornGatewayAIModelsResponse;
    static const auto table = VornJsonFields::table<S>(
        "AI models", field("credit_unit_micros", &S::creditUnitMicros), field("providers", &S::providers),
        field("aliases", &S::aliases));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornGatewayAIModelsResponse& response)
{
    json = VornJsonFields::write(response, gatewayAIModelsResponseFields());
}

void from_json(const nlohmann::json& json, VornGatewayAIModelsResponse& response)
{
    // A read that throws skips the assignment, leaving `response` unchanged.
    response = VornJsonFields::read(json, gatewayAIModelsResponseFields());
}
