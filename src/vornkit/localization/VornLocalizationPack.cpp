/*
 * Converts a language pack to and from JSON through one field table, so both directions use the
 * same keys and defaults.
 */
#include "vornkit/localization/VornLocalizationPack.h"

#include "vornkit/json/VornJsonFields.h"

namespace {

// Every key may be absent or null.
const auto& localizationPackFields()
{
    using VornJsonFields::field;
    using S = VornLocalizationPack;
    using Texts = std::map<std::string, std::string>;
    // Built once, on the first call; the fallbacks given here apply when a key is absent.
    static const auto table = VornJsonFields::table<S>(
        "pack", field("code", &S::code, ""), field("nativeName", &S::nativeName, ""),
        field("englishName", &S::englishName, ""), field("isRTL", &S::isRTL, false),
        field("strings", &S::strings, Texts{}), field("templates", &S::templates, Texts{}));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornLocalizationPack& pack)
{
    json = VornJsonFields::write(pack, localizationPackFields());
}

void from_json(const nlohmann::json& json, VornLocalizationPack& pack)
{
    // `pack` is assigned only after the read has succeeded, so a throw leaves it unchanged.
    pack = VornJsonFields::read(json, localizationPackFields());
}
