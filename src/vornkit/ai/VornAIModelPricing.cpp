#include "vornkit/ai/VornAIModelPricing.h"

#include <utility>

#include "vornkit/json/VornJson.h"

using VornJson::putOptional;

bool VornAIModelPricing::isFree() const
{
    if (inputPer1M && *inputPer1M != 0.0) {
        return false;
    }
    return !outputPer1M || *outputPer1M == 0.0;
}

void to_json(nlohmann::json& json, const VornAIModelPricing& value)
{
    json = {{"currency", value.currency}, {"freeTierAvailable", value.freeTierAvailable}};
    putOptional(json, "inputPer1M", value.inputPer1M);
    putOptional(json, "outputPer1M", value.outputPer1M);
    putOptional(json, "cachedInputPer1M", value.cachedInputPer1M);
    putOptional(json, "cacheWritePer1M", value.cacheWritePer1M);
    putOptional(json, "batchInputPer1M", value.batchInputPer1M);
    putOptional(json, "batchOutputPer1M", value.batchOutputPer1M);
}

void from_json(const nlohmann::json& json, VornAIModelPricing& value)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "pricing");
    VornAIModelPricing p;
    p.currency = requireString(o, "currency");
    p.inputPer1M = optionalDouble(o, "inputPer1M");
    p.outputPer1M = optionalDouble(o, "outputPer1M");
    p.cachedInputPer1M = optionalDouble(o, "cachedInputPer1M");
    p.cacheWritePer1M = optionalDouble(o, "cacheWritePer1M");
    p.batchInputPer1M = optionalDouble(o, "batchInputPer1M");
    p.batchOutputPer1M = optionalDouble(o, "batchOutputPer1M");
    p.freeTierAvailable = requireBool(o, "freeTierAvailable");
    value = std::move(p);
}
