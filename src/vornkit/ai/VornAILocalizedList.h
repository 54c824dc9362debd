#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/language/VornLanguage.h"

// A list of catalog texts in both languages; the two sides are independent.
struct VornAILocalizedList {
    std::vector<std::string> tr;
    std::vector<std::string> en;

    [[nodiscard]] const std::vector<std::string>& resolved(VornLanguage language) const;
    bool operator==(const VornAILocalizedList&) const = default;
};

// Both keys required; failures are VornJson::Error.
void to_json(nlohmann::json& json, const VornAILocalizedList& list);
void from_json(const nlohmann::json& json, VornAILocalizedList& list);
