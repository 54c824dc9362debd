#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/localization/VornLanguage.h"

// A catalog text in Turkish and English. Turkish interfaces read the Turkish side, every other language the
// English side; an empty preferred side falls back to the other one, unchanged.
struct VornAILocalizedText {
    std::string tr;
    std::string en;

    [[nodiscard]] const std::string& resolved(VornLanguage language) const;
    bool operator==(const VornAILocalizedText&) const = default;
};

// A list of catalog texts in both languages; the two sides are independent.
struct VornAILocalizedList {
    std::vector<std::string> tr;
    std::vector<std::string> en;

    [[nodiscard]] const std::vector<std::string>& resolved(VornLanguage language) const;
    bool operator==(const VornAILocalizedList&) const = default;
};

// Both keys required; failures are VornJson::Error.
void to_json(nlohmann::json& json, const VornAILocalizedText& text);
void from_json(const nlohmann::json& json, VornAILocalizedText& text);
void to_json(nlohmann::json& json, const VornAILocalizedList& list);
void from_json(const nlohmann::json& json, VornAILocalizedList& list);
