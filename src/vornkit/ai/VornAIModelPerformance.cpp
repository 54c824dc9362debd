/*
 * Reads and writes the performance record by handing one shared field table to VornJsonFields for
 * both directions.
 */
#include "vornkit/ai/VornAIModelPerformance.h"

#include <utility>

#include "vornkit/json/VornJsonFields.h"

namespace {

const auto& aiModelPerformanceFields()
{
    using VornJsonFields::field;
    using S = VornAIModelPerformance;
    // Built on the first call and reused afterwards; C++ makes the initialisation of a local
    // static thread-safe. A new member needs a row here, or neither direction handles it.
    static const auto table = VornJsonFields::table<S>(
        "performance", field("speedTier", &S::speedTier), field("tokensPerSecEstimate", &S::tokensPerSecEstimate),
        field("ttftMsEstimate", &S::ttftMsEstimate), field("qualityScore", &S::qualityScore),
        field("codingScore", &S::codingScore), field("agenticScore", &S::agenticScore),
        field("visionScore", &S::visionScore), field("reasoningScore", &S::reasoningScore));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAIModelPerformance& value)
{
    json = VornJsonFields::write(value, aiModelPerformanceFields());
}

void from_json(const nlohmann::json& json, VornAIModelPerformance& value)
{
    value = VornJsonFields::read(json, aiModelPerformanceFields());
}
