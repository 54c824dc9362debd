#include "vornkit/localization/VornLocalizationPack.h"

#include "vornkit/json/VornJson.h"

namespace {

std::map<std::string, std::string> optionalStringMap(const nlohmann::json& object, std::string_view key)
{
    std::map<std::string, std::string> result;
    if (!VornJson::has(object, key)) {
        return result;
    }
    const nlohmann::json& value = VornJson::require(object, key);
    if (!value.is_object()) {
        throw VornJson::Error(std::string(key), "expected an object of strings");
    }
    for (const auto& [entryKey, entryValue] : value.items()) {
        if (!entryValue.is_string()) {
            throw VornJson::Error(std::string(key) + "." + entryKey, "expected a string");
        }
        result.emplace(entryKey, entryValue.get<std::string>());
    }
    return result;
}

} // namespace

void to_json(nlohmann::json& json, const VornLocalizationPack& pack)
{
    json = nlohmann::json {{"code", pack.code},       {"nativeName", pack.nativeName},
                           {"englishName", pack.englishName}, {"isRTL", pack.isRTL},
                           {"strings", pack.strings}, {"templates", pack.templates}};
}

void from_json(const nlohmann::json& json, VornLocalizationPack& pack)
{
    const nlohmann::json& object = VornJson::requireObject(json, "pack");
    VornLocalizationPack result;
    result.code = VornJson::optionalString(object, "code").value_or("");
    result.nativeName = VornJson::optionalString(object, "nativeName").value_or("");
    result.englishName = VornJson::optionalString(object, "englishName").value_or("");
    result.isRTL = VornJson::optionalBool(object, "isRTL").value_or(false);
    result.strings = optionalStringMap(object, "strings");
    result.templates = optionalStringMap(object, "templates");
    pack = std::move(result);
}
