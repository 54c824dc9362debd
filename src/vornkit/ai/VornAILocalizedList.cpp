/*
 * Picks the list for a language, with the other language as fallback, and maps both sides to JSON
 * through one table.
 */
#include "vornkit/ai/VornAILocalizedList.h"

#include "vornkit/json/VornJsonFields.h"

// The result refers to a member, so it must not be used after this object is gone or changed.
const std::vector<std::string>& VornAILocalizedList::resolved(VornLanguage language) const
{
    const bool turkish = language == VornLanguage::tr;
    const auto& first = turkish ? tr : en;
    // With tr empty and en holding two items, Turkish gets those two; if both are empty, the
    // result is an empty list.
    return first.empty() ? (turkish ? en : tr) : first;
}

namespace {

const auto& aiLocalizedListFields()
{
    using VornJsonFields::field;
    using S = VornAILocalizedList;
    static const auto table = VornJsonFields::table<S>(
        "list", field("tr", &S::tr), field("en", &S::en));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAILocalizedList& list)
{
    json = VornJsonFields::write(list, aiLocalizedListFields());
}

void from_json(const nlohmann::json& json, VornAILocalizedList& list)
{
    list = VornJsonFields::read(json, aiLocalizedListFields());
}
