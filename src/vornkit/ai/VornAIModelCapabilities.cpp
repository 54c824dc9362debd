/*
 * Converts the ability flags of a model to and from JSON, with one table serving both directions.
 * A renamed key here changes what is written as well as what is accepted, so stored catalogs are
 * affected too.
 */
#include "vornkit/ai/VornAIModelCapabilities.h"

#include "vornkit/json/VornJsonFields.h"

namespace {

const auto& aiModelCapabilitiesFields()
{
    using VornJsonFields::field;
    using S = VornAIModelCapabilities;
    // Each key is paired with its member by hand, and all members are bool, so the compiler cannot
    // notice two swapped entries.
    static const auto table = VornJsonFields::table<S>(
        "capabilities", field("toolCalling", &S::toolCalling),
        field("parallelToolCalling", &S::parallelToolCalling), field("vision", &S::vision),
        field("reasoning", &S::reasoning), field("structuredOutputs", &S::structuredOutputs),
        field("jsonMode", &S::jsonMode), field("streaming", &S::streaming),
        field("systemPrompt", &S::systemPrompt), field("promptCaching", &S::promptCaching),
        field("webSearch", &S::webSearch), field("computerUse", &S::computerUse),
        field("codeExecution", &S::codeExecution), field("pdfInput", &S::pdfInput),
        field("audioInput", &S::audioInput), field("audioOutput", &S::audioOutput));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAIModelCapabilities& value)
{
    json = VornJsonFields::write(value, aiModelCapabilitiesFields());
}

void from_json(const nlohmann::json& json, VornAIModelCapabilities& value)
{
    // The decoded value replaces all flags at once; if the read throws, the old ones remain.
    value = VornJsonFields::read(json, aiModelCapabilitiesFields());
}
