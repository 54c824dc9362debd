/*
 * Encodes and decodes the pricing record from one field table and tells whether a model is free.
 */
#include "vornkit/ai/VornAIModelPricing.h"

#include <utility>

#include "vornkit/json/VornJsonFields.h"

bool VornAIModelPricing::isFree() const
{
    // Looks at the plain input and output prices only: input 0.0 with output 0.6 is not free, and
    // freeTierAvailable, cached and batch prices do not affect the answer.
    if (inputPer1M && *inputPer1M != 0.0) {
        return false;
    }
    return !outputPer1M || *outputPer1M == 0.0;
}

namespace {

const auto& aiModelPricingFields()
{
    using VornJsonFields::field;
    using S = VornAIModelPricing;
    static const auto table = VornJsonFields::table<S>(
        "pricing", field("currency", &S::currency), field("inputPer1M", &S::inputPer1M),
        field("outputPer1M", &S::outputPer1M), field("cachedInputPer1M", &S::cachedInputPer1M),
        field("cacheWritePer1M", &S::cacheWritePer1M), field("batchInputPer1M", &S::batchInputPer1M),
        field("batchOutputPer1M", &S::batchOutputPer1M), field("freeTierAvailable", &S::freeTierAvailable));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAIModelPricing& value)
{
    json = VornJsonFields::write(value, aiModelPricingFields());
}

void from_json(const nlohmann::json& json, VornAIModelPricing& value)
{
    value = VornJsonFields::read(json, aiModelPricingFields());
}
