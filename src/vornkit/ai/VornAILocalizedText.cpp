#include "vornkit/ai/VornAILocalizedText.h"

#include "vornkit/json/VornJson.h"

const std::string& VornAILocalizedText::resolved(VornLanguage language) const
{
    const bool turkish = language == VornLanguage::tr;
    const std::string& first = turkish ? tr : en;
    return first.empty() ? (turkish ? en : tr) : first;
}

void to_json(nlohmann::json& json, const VornAILocalizedText& text)
{
    json = {{"tr", text.tr}, {"en", text.en}};
}

void from_json(const nlohmann::json& json, VornAILocalizedText& text)
{
    const auto& object = VornJson::requireObject(json, "text");
    text = VornAILocalizedText{VornJson::requireString(object, "tr"), VornJson::requireString(object, "en")};
}
