#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Spending caps and spending of one app of the suite. Only "app" is required; the others take the defaults
// shown. Amounts are credits.
struct VornAppBudgetStatus {
    std::string app;
    std::optional<double> dailyLimitCredits;
    std::optional<double> monthlyLimitCredits;
    double spentTodayCredits = 0;
    double spentMonthCredits = 0;
    std::optional<double> dailyRatio;
    std::optional<double> monthlyRatio;
    bool nearLimit = false;
    bool exceeded = false;
    std::optional<double> lowBalanceThresholdCredits;

    bool operator==(const VornAppBudgetStatus&) const = default;

    [[nodiscard]] const std::string& id() const noexcept { return app; }
    // The gateway's ratio, else spent over a cap above 0, else nothing.
    [[nodiscard]] std::optional<double> effectiveDailyRatio() const;
    [[nodiscard]] std::optional<double> effectiveMonthlyRatio() const;
    // A cap of 0 or below counts as none.
    [[nodiscard]] bool hasAnyLimit() const;
};

void to_json(nlohmann::json& json, const VornAppBudgetStatus& budget);
void from_json(const nlohmann::json& json, VornAppBudgetStatus& budget);
