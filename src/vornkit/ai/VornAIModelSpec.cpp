#include "vornkit/ai/VornAIModelSpec.h"

#include "vornkit/ai/VornAIText.h"
#include "vornkit/core/VornEnumFromRaw.h"
#include "vornkit/json/VornJson.h"

using VornJson::putOptional;

namespace VornAIRamFits {

std::string_view rawValue(VornAIRamFit fit) noexcept
{
    switch (fit) {
    case VornAIRamFit::comfortable: return "comfortable";
    case VornAIRamFit::tight: return "tight";
    case VornAIRamFit::exceeds: return "exceeds";
    case VornAIRamFit::cloud: return "cloud";
    }
    return "cloud";
}

std::optional<VornAIRamFit> fromRaw(std::string_view text) noexcept
{
    return vornEnumFromRaw<VornAIRamFit>(
        {VornAIRamFit::comfortable, VornAIRamFit::tight, VornAIRamFit::exceeds, VornAIRamFit::cloud}, text,
        [](VornAIRamFit value) { return rawValue(value); });
}

} // namespace VornAIRamFits

namespace {

template <typename T>
std::optional<T> optionalRecord(const nlohmann::json& object, std::string_view key)
{
    if (!VornJson::has(object, key)) {
        return std::nullopt;
    }
    return VornJson::require(object, key).get<T>();
}

} // namespace

bool VornAIModelSpec::isLocal() const
{
    return VornAIText::lowercased(deployment) == "local";
}

VornAIRamFit VornAIModelSpec::ramFit(double hostRamGB) const
{
    if (!isLocal() || !localSpecs) {
        return VornAIRamFit::cloud;
    }
    const double minimum = localSpecs->minRamGb.value_or(defaultMinimumRamGB);
    const double recommended = localSpecs->recommendedRamGb.value_or(minimum * recommendedRamFactor);
    if (hostRamGB >= recommended) {
        return VornAIRamFit::comfortable;
    }
    if (hostRamGB >= minimum) {
        return VornAIRamFit::tight;
    }
    return VornAIRamFit::exceeds;
}

void to_json(nlohmann::json& json, const VornAIModelSpec& v)
{
    json = nlohmann::json{{"id", v.id},
                          {"providerId", v.providerId},
                          {"apiModelId", v.apiModelId},
                          {"aliases", v.aliases},
                          {"displayName", v.displayName},
                          {"family", v.family},
                          {"vendor", v.vendor},
                          {"tier", v.tier},
                          {"deployment", v.deployment},
                          {"status", v.status},
                          {"contextWindow", v.contextWindow},
                          {"maxOutputTokens", v.maxOutputTokens},
                          {"defaultMaxOutputTokens", v.defaultMaxOutputTokens},
                          {"defaultTemperature", v.defaultTemperature},
                          {"supportsTemperature", v.supportsTemperature},
                          {"usesMaxCompletionTokens", v.usesMaxCompletionTokens},
                          {"modalities", v.modalities},
                          {"capabilities", v.capabilities},
                          {"reasoningEffortLevels", v.reasoningEffortLevels},
                          {"recommendedFor", v.recommendedFor},
                          {"tags", v.tags},
                          {"sortOrder", v.sortOrder},
                          {"summary", v.summary},
                          {"strengths", v.strengths},
                          {"limitations", v.limitations}};
    putOptional(json, "releaseDate", v.releaseDate);
    putOptional(json, "knowledgeCutoff", v.knowledgeCutoff);
    putOptional(json, "license", v.license);
    putOptional(json, "pricing", v.pricing);
    putOptional(json, "performance", v.performance);
    putOptional(json, "localSpecs", v.localSpecs);
}

void from_json(const nlohmann::json& json, VornAIModelSpec& value)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "model");
    VornAIModelSpec v;
    v.id = requireString(o, "id");
    v.providerId = requireString(o, "providerId");
    v.apiModelId = requireString(o, "apiModelId");
    v.aliases = requireStringArray(o, "aliases");
    v.displayName = requireString(o, "displayName");
    v.family = requireString(o, "family");
    v.vendor = requireString(o, "vendor");
    v.tier = requireString(o, "tier");
    v.deployment = requireString(o, "deployment");
    v.status = requireString(o, "status");
    v.releaseDate = optionalString(o, "releaseDate");
    v.knowledgeCutoff = optionalString(o, "knowledgeCutoff");
    v.license = optionalString(o, "license");
    v.contextWindow = requireInt64(o, "contextWindow");
    v.maxOutputTokens = requireInt64(o, "maxOutputTokens");
    v.defaultMaxOutputTokens = requireInt64(o, "defaultMaxOutputTokens");
    v.defaultTemperature = requireDouble(o, "defaultTemperature");
    v.supportsTemperature = requireBool(o, "supportsTemperature");
    v.usesMaxCompletionTokens = requireBool(o, "usesMaxCompletionTokens");
    v.modalities = require(o, "modalities").get<VornAIModelModalities>();
    v.capabilities = require(o, "capabilities").get<VornAIModelCapabilities>();
    v.reasoningEffortLevels = requireStringArray(o, "reasoningEffortLevels");
    v.pricing = optionalRecord<VornAIModelPricing>(o, "pricing");
    v.performance = optionalRecord<VornAIModelPerformance>(o, "performance");
    v.localSpecs = optionalRecord<VornAILocalModelSpecs>(o, "localSpecs");
    v.recommendedFor = requireStringArray(o, "recommendedFor");
    v.tags = requireStringArray(o, "tags");
    v.sortOrder = requireInt64(o, "sortOrder");
    v.summary = require(o, "summary").get<VornAILocalizedText>();
    v.strengths = require(o, "strengths").get<VornAILocalizedList>();
    v.limitations = require(o, "limitations").get<VornAILocalizedList>();
    value = std::move(v);
}
