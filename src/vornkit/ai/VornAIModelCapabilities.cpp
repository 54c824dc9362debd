#include "vornkit/ai/VornAIModelCapabilities.h"

#include <array>
#include <utility>

#include "vornkit/json/VornJson.h"

namespace {

// The 15 capability flags with their keys, in declared order.
using Flag = bool VornAIModelCapabilities::*;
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

void to_json(nlohmann::json& json, const VornAIModelCapabilities& value)
{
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
