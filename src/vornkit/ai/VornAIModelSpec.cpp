/*
 * Grades how well a catalog model fits a host's memory and converts model entries to and from
 * JSON. The grading first sets aside entries that do not run locally, then compares the host's
 * gigabytes with two thresholds, read from the entry or derived from defaults. Both JSON
 * directions go through one shared field table, so reading and writing use the same keys.
 */
#include "vornkit/ai/VornAIModelSpec.h"

#include "vornkit/ai/VornAIText.h"
#include "vornkit/core/VornEnumFromRaw.h"
#include "vornkit/json/VornJsonFields.h"

namespace VornAIRamFits {

std::string_view rawValue(VornAIRamFit fit) noexcept
{
    switch (fit) {
    case VornAIRamFit::comfortable: return "comfortable";
    case VornAIRamFit::tight: return "tight";
    case VornAIRamFit::exceeds: return "exceeds";
    case VornAIRamFit::cloud: return "cloud";
    }
    // Reached only by a value outside the enumerators, for instance one made by a cast.
    return "cloud";
}

std::optional<VornAIRamFit> fromRaw(std::string_view text) noexcept
{
    return vornEnumFromRaw<VornAIRamFit>(
        {VornAIRamFit::comfortable, VornAIRamFit::tight, VornAIRamFit::exceeds, VornAIRamFit::cloud}, text,
        [](VornAIRamFit value) { return rawValue(value); });
}

} // namespace VornAIRamFits

bool VornAIModelSpec::isLocal() const
{
    // Lower-casing lets "Local" match; surrounding spaces are not removed, so " local" does not.
    return VornAIText::lowercased(deployment) == "local";
}

VornAIRamFit VornAIModelSpec::ramFit(double hostRamGB) const
{
    // A local deployment without memory specs also ends here, which makes the dereferences below
    // valid.
    if (!isLocal() || !localSpecs) {
        return VornAIRamFit::cloud;
    }
    // With neither figure given, the thresholds are 8 and 8 * 1.5 = 12, so a 10 GB host is tight,
    // a 12 GB host comfortable and a 6 GB host exceeded.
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

namespace {

const auto& aiModelSpecFields()
{
    using VornJsonFields::field;
    using S = VornAIModelSpec;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const auto table = VornJsonFields::table<S>(
        "model", field("id", &S::id), field("providerId", &S::providerId), field("apiModelId", &S::apiModelId),
        field("aliases", &S::aliases), field("displayName", &S::displayName), field("family", &S::family),
        field("vendor", &S::vendor), field("tier", &S::tier), field("deployment", &S::deployment),
        field("status", &S::status), field("releaseDate", &S::releaseDate),
        field("knowledgeCutoff", &S::knowledgeCutoff), field("license", &S::license),
        field("contextWindow", &S::contextWindow), field("maxOutputTokens", &S::maxOutputTokens),
        field("defaultMaxOutputTokens", &S::defaultMaxOutputTokens),
        field("defaultTemperature", &S::defaultTemperature), field("supportsTemperature", &S::supportsTemperature),
        field("usesMaxCompletionTokens", &S::usesMaxCompletionTokens), field("modalities", &S::modalities),
        field("capabilities", &S::capabilities), field("reasoningEffortLevels", &S::reasoningEffortLevels),
        field("pricing", &S::pricing), field("performance", &S::performance), field("localSpecs", &S::localSpecs),
        field("recommendedFor", &S::recommendedFor), field("tags", &S::tags), field("sortOrder", &S::sortOrder),
        field("summary", &S::summary), field("strengths", &S::strengths), field("limitations", &S::limitations));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAIModelSpec& value)
{
    json = VornJsonFields::write(value, aiModelSpecFields());
}

void from_json(const nlohmann::json& json, VornAIModelSpec& value)
{
    // Assigned only once the read has returned, so an exception from it leaves the target as it
    // was.
    value = VornJsonFields::read(json, aiModelSpecFields());
}
