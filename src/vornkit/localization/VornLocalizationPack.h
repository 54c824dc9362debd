#pragma once

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

// A language pack file's content. Only `strings` (whole-text translations keyed by text key or English text) and
// `templates` (English source pattern with "{0}", "{1}", ... to translated pattern) take part in resolution; the
// other fields are informative. Reading: every key optional, null counts as absent, unknown keys ignored, a
// value of the wrong JSON type fails the whole object (VornJson::Error). Writing emits all six keys.
struct VornLocalizationPack {
    std::string code;
    std::string nativeName;
    std::string englishName;
    bool isRTL = false;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::string> templates;

    bool operator==(const VornLocalizationPack&) const = default;
};

void to_json(nlohmann::json& json, const VornLocalizationPack& pack);
void from_json(const nlohmann::json& json, VornLocalizationPack& pack);
