#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kelo/core/models/PasswordStrengthLevel.h"
#include "vornkit/language/VornLanguage.h"

// The rating of one password, with its texts in English and Turkish side by side. The constructor keeps the
// score within 0...100 and the entropy non-negative; a decoded record keeps what it read.
struct PasswordStrengthResult {
    std::int64_t score = 0;
    double entropyBits = 0;
    PasswordStrengthLevel level = PasswordStrengthLevel::critical;
    std::string estimatedCrackTimeEN;
    std::string estimatedCrackTimeTR;
    std::vector<std::string> feedbackEN;
    std::vector<std::string> feedbackTR;

    PasswordStrengthResult() = default;
    PasswordStrengthResult(std::int64_t score, double entropyBits, PasswordStrengthLevel level,
                           std::string estimatedCrackTimeEN, std::string estimatedCrackTimeTR,
                           std::vector<std::string> feedbackEN, std::vector<std::string> feedbackTR);

    // One line per English/Turkish pair (as many as the shorter list holds), in `language`.
    [[nodiscard]] std::vector<std::string> feedback(VornLanguage language) const;
    [[nodiscard]] std::string crackTime(VornLanguage language) const;

    bool operator==(const PasswordStrengthResult&) const = default;
};

void to_json(nlohmann::json& json, const PasswordStrengthResult& result);
// All seven keys are required; a missing key, a wrong type or an unknown level throws VornJson::Error.
void from_json(const nlohmann::json& json, PasswordStrengthResult& result);
