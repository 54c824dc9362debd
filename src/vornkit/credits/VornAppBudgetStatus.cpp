/*
 * Works out how much of an app's spending caps is used, and maps the status to and from JSON.
 * Reading and writing go through one field table, so a key changed there changes in both
 * directions.
 */
#include "vornkit/credits/VornAppBudgetStatus.h"

#include "vornkit/json/VornJsonFields.h"

namespace {

std::optional<double> ratio(std::optional<double> given, std::optional<double> limit, double spent)
{
    // A given ratio wins even when it disagrees with the amounts.
    if (given) {
        return given;
    }
    // The test above 0 also prevents a division by zero. Spending 250 against a cap of 200 gives
    // 1.25; the result is not held to 1.
    if (limit && *limit > 0) {
        return spent / *limit;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> VornAppBudgetStatus::effectiveDailyRatio() const
{
    return ratio(dailyRatio, dailyLimitCredits, spentTodayCredits);
}

std::optional<double> VornAppBudgetStatus::effectiveMonthlyRatio() const
{
    return ratio(monthlyRatio, monthlyLimitCredits, spentMonthCredits);
}

bool VornAppBudgetStatus::hasAnyLimit() const
{
    // Ratios are not consulted, so a status with a given ratio but no cap has an effective ratio
    // and still no limit.
    return (dailyLimitCredits && *dailyLimitCredits > 0) || (monthlyLimitCredits && *monthlyLimitCredits > 0);
}

namespace {

const auto& appBudgetStatusFields()
{
    using VornJsonFields::field;
    using S = VornAppBudgetStatus;
    static const auto table = VornJsonFields::table<S>(
        "app budget", field("app", &S::app), field("daily_limit_credits", &S::dailyLimitCredits),
        field("monthly_limit_credits", &S::monthlyLimitCredits),
        field("spent_today_credits", &S::spentTodayCredits, 0.0),
        field("spent_month_credits", &S::spentMonthCredits, 0.0), field("daily_ratio", &S::dailyRatio),
        field("monthly_ratio", &S::monthlyRatio), field("near_limit", &S::nearLimit, false),
        field("exceeded", &S::exceeded, false),
        field("low_balance_threshold_credits", &S::lowBalanceThresholdCredits));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornAppBudgetStatus& budget)
{
    json = VornJsonFields::write(budget, appBudgetStatusFields());
}

void from_json(const nlohmann::json& json, VornAppBudgetStatus& budget)
{
    budget = VornJsonFields::read(json, appBudgetStatusFields());
}
