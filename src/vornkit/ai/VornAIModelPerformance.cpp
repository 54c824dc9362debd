#include "vornkit/ai/VornAIModelPerformance.h"

#include <utility>

#include "vornkit/json/VornJson.h"

using VornJson::putOptional;

void to_json(nlohmann::json& json, const VornAIModelPerformance& value)
{
    json = {{"speedTier", value.speedTier}};
    putOptional(json, "tokensPerSecEstimate", value.tokensPerSecEstimate);
    putOptional(json, "ttftMsEstimate", value.ttftMsEstimate);
    putOptional(json, "qualityScore", value.qualityScore);
    putOptional(json, "codingScore", value.codingScore);
    putOptional(json, "agenticScore", value.agenticScore);
    putOptional(json, "visionScore", value.visionScore);
    putOptional(json, "reasoningScore", value.reasoningScore);
}

void from_json(const nlohmann::json& json, VornAIModelPerformance& value)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "performance");
    VornAIModelPerformance p;
    p.speedTier = requireString(o, "speedTier");
    p.tokensPerSecEstimate = optionalInt64(o, "tokensPerSecEstimate");
    p.ttftMsEstimate = optionalInt64(o, "ttftMsEstimate");
    p.qualityScore = optionalInt64(o, "qualityScore");
    p.codingScore = optionalInt64(o, "codingScore");
    p.agenticScore = optionalInt64(o, "agenticScore");
    p.visionScore = optionalInt64(o, "visionScore");
    p.reasoningScore = optionalInt64(o, "reasoningScore");
    value = std::move(p);
}
