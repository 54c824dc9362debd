/*
 * Converts the modalities record to and from JSON through one static field table, so the encoder
 * and the decoder share the same two keys and cannot drift apart.
 */
#include "vornkit/ai/VornAIModelModalities.h"

#include "vornkit/json/VornJsonFields.h"

namespace {

const auto& aiModelModalitiesFields()
{
    using VornJsonFields::field;
    using S = VornAIModelModalities;
    static const auto table = VornJsonFields::table<S>(
        "modalities", field("input", &S::input), field("output", &S::output));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAIModelModalities& value)
{
    json = VornJsonFields::write(value, aiModelModalitiesFields());
}

void from_json(const nlohmann::json& json, VornAIModelModalities& value)
{
    value = VornJsonFields::read(json, aiModelModalitiesFields());
}
