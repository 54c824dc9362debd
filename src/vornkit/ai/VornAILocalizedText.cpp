/*
 * Chooses which side of a bilingual text to show and converts both sides to and from JSON.
 */
#include "vornkit/ai/VornAILocalizedText.h"

#include "vornkit/json/VornJsonFields.h"

// Returns a reference into this object, so copy the text if it has to outlive it.
const std::string& VornAILocalizedText::resolved(VornLanguage language) const
{
    const bool turkish = language == VornLanguage::tr;
    const std::string& first = turkish ? tr : en;
    // With tr "" and en "Fast", Turkish gets "Fast"; any language but Turkish prefers en and falls
    // back to tr. Two empty sides give "".
    return first.empty() ? (turkish ? en : tr) : first;
}

namespace {

const auto& aiLocalizedTextFields()
{
    using VornJsonFields::field;
    using S = VornAILocalizedText;
    static const auto table = VornJsonFields::table<S>(
        "text", field("tr", &S::tr), field("en", &S::en));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAILocalizedText& text)
{
    json = VornJsonFields::write(text, aiLocalizedTextFields());
}

void from_json(const nlohmann::json& json, VornAILocalizedText& text)
{
    text = VornJsonFields::read(json, aiLocalizedTextFields());
}
