/*
 * Converts four catalog records to and from JSON and decides whether a priced model counts as
 * free. nlohmann::json finds the to_json and from_json overloads by argument type, so callers can
 * use plain assignment or get. Encoding sets the required keys first and adds an optional one only
 * when it holds a value. Decoding fills a fresh record and assigns it last, so an exception from a
 * reader leaves the caller's value as it was.
 */
#include "vornkit/ai/VornAIModelDescriptors.h"

#include <array>
#include <utility>

#include "vornkit/json/VornJson.h"

using VornAICatalogJson::putOptional;

namespace {

// The 15 capability flags with their keys, in declared order.
using Flag = bool VornAIModelCapabilities::*;
// Both conversions loop over this table, so a flag without a row would be neither written nor
// read. The array size has to grow with the rows: a larger size without a matching row leaves a
// null key and a null member pointer, which the loops would then use.
constexpr std::array<std::pair<const char*, Flag>, 15> capabilityFlags = {{
    {"toolCalling", &VornAIModelCapabilities::toolCalling},
    {"parallelToolCalling", &VornAIModelCapabilities::parallelToolCalling},
    {"vision", &VornAIModelCapabilities::vision},
    {"reasoning", &VornAIModelCapabilities::reasoning},
    {"structuredOutputs", &VornAIModelCapabilities::structuredOutputs},
    {"jsonMode", &VornAIModelCapabilities::jsonMode},
    {"streaming", &VornAIModelCapabilities::streaming},
    {"systemPrompt", &VornAIModelCapabilities::systemPrompt},
    {"promptCaching", &VornAIModelCapabilities::promptCaching},
    {"webSearch", &VornAIModelCapabilities::webSearch},
    {"computerUse", &VornAIModelCapabilities::computerUse},
    {"codeExecution", &VornAIModelCapabilities::codeExecution},
    {"pdfInput", &VornAIModelCapabilities::pdfInput},
    {"audioInput", &VornAIModelCapabilities::audioInput},
    {"audioOutput", &VornAIModelCapabilities::audioOutput},
}};

} // namespace

bool VornAIModelPricing::isFree() const
{
    // Only the plain input and output prices count; cached, batch and cache-write prices and
    // freeTierAvailable are ignored. Input 0.0 with no output price gives true, while input 0.0
    // with output 0.6 passes this test and gives false below.
    if (inputPer1M && *inputPer1M != 0.0) {
        return false;
    }
    return !outputPer1M || *outputPer1M == 0.0;
}

void to_json(nlohmann::json& json, const VornAIModelModalities& value)
{
    json = {{"input", value.input}, {"output", value.output}};
}

void from_json(const nlohmann::json& json, VornAIModelModalities& value)
{
    const auto& o = VornJson::requireObject(json, "modalities");
    value = VornAIModelModalities{VornJson::asStringArray(VornJson::require(o, "input"), "input"),
                                  VornJson::asStringArray(VornJson::require(o, "output"), "output")};
}

void to_json(nlohmann::json& json, const VornAIModelCapabilities& value)
{
    // Flags that are false are written too, because from_json requires a key for each row of the
    // table.
    json = nlohmann::json::object();
    for (const auto& [key, flag] : capabilityFlags) {
        json[key] = value.*flag;
    }
}

void from_json(const nlohmann::json& json, VornAIModelCapabilities& value)
{
    const auto& o = VornJson::requireObject(json, "capabilities");
    VornAIModelCapabilities decoded;
    for (const auto& [key, flag] : capabilityFlags) {
        decoded.*flag = VornJson::requireBool(o, key);
    }
    value = decoded;
}

void to_json(nlohmann::json& json, const VornAIModelPricing& value)
{
    // This assignment replaces whatever json held, so it has to come before the putOptional calls
    // that add to the object.
    json = {{"currency", value.currency}, {"freeTierAvailable", value.freeTierAvailable}};
    // putOptional tests for presence, not for zero: a price of 0.0 is written, and only an unset
    // one is left out.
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

void to_json(nlohmann::json& json, const VornAIModelPerformance& value)
{
    // The nested braces make this an object with one key. With a single pair of braces
    // nlohmann::json would build a two-element array, and the keys below could not be added.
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
