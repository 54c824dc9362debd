#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/language/VornLanguage.h"

// A catalog text in Turkish and English. Turkish interfaces read the Turkish side, every other language the
// English side; an empty preferred side falls back to the other one, unchanged.
struct VornAILocalizedText {
    std::string tr;
    std::string en;

    [[nodiscard]] const std::string& resolved(VornLanguage language) const;
    bool operator==(const VornAILocalizedText&) const = default;
};

// Both keys required; failures are VornJson::Error.
void to_json(nlohmann::json& json, const VornAILocalizedText& text);
void from_json(const nlohmann::json& json, VornAILocalizedText& text);
