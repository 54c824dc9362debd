#include "vornkit/ai/VornAILocalizedList.h"

#include "vornkit/json/VornJson.h"

const std::vector<std::string>& VornAILocalizedList::resolved(VornLanguage language) const
{
    const bool turkish = language == VornLanguage::tr;
    const auto& first = turkish ? tr : en;
    return first.empty() ? (turkish ? en : tr) : first;
}

void to_json(nlohmann::json& json, const VornAILocalizedList& list)
{
    json = {{"tr", list.tr}, {"en", list.en}};
}

void from_json(const nlohmann::json& json, VornAILocalizedList& list)
{
    const auto& object = VornJson::requireObject(json, "list");
    list = VornAILocalizedList{VornJson::requireStringArray(object, "tr"),
                               VornJson::requireStringArray(object, "en")};
}
