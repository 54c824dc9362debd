#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// A warning the gateway attaches to the profile.
struct VornBudgetWarning {
    std::string kind;
    std::string severity;
    std::optional<std::string> app;
    std::string message;

    bool operator==(const VornBudgetWarning&) const = default;

    // kind|severity|app|message, with an empty segment for an absent app.
    [[nodiscard]] std::string id() const;
    // Severity "critical" in any letter case.
    [[nodiscard]] bool isCritical() const;
};

void to_json(nlohmann::json& json, const VornBudgetWarning& warning);
void from_json(const nlohmann::json& json, VornBudgetWarning& warning);
