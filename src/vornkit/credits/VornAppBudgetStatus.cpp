#include "vornkit/credits/VornAppBudgetStatus.h"

#include "vornkit/json/VornJson.h"

using VornJson::putOptional;

namespace {

std::optional<double> ratio(std::optional<double> given, std::optional<double> limit, double spent)
{
    if (given) {
        return given;
    }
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
    return (dailyLimitCredits && *dailyLimitCredits > 0) || (monthlyLimitCredits && *monthlyLimitCredits > 0);
}

void to_json(nlohmann::json& json, const VornAppBudgetStatus& budget)
{
    json = {{"app", budget.app},
            {"spent_today_credits", budget.spentTodayCredits},
            {"spent_month_credits", budget.spentMonthCredits},
            {"near_limit", budget.nearLimit},
            {"exceeded", budget.exceeded}};
    putOptional(json, "daily_limit_credits", budget.dailyLimitCredits);
    putOptional(json, "monthly_limit_credits", budget.monthlyLimitCredits);
    putOptional(json, "daily_ratio", budget.dailyRatio);
    putOptional(json, "monthly_ratio", budget.monthlyRatio);
    putOptional(json, "low_balance_threshold_credits", budget.lowBalanceThresholdCredits);
}

void from_json(const nlohmann::json& json, VornAppBudgetStatus& budget)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "app budget");
    VornAppBudgetStatus b;
    b.app = requireString(o, "app");
    b.dailyLimitCredits = optionalDouble(o, "daily_limit_credits");
    b.monthlyLimitCredits = optionalDouble(o, "monthly_limit_credits");
    b.spentTodayCredits = optionalDouble(o, "spent_today_credits").value_or(0);
    b.spentMonthCredits = optionalDouble(o, "spent_month_credits").value_or(0);
    b.dailyRatio = optionalDouble(o, "daily_ratio");
    b.monthlyRatio = optionalDouble(o, "monthly_ratio");
    b.nearLimit = optionalBool(o, "near_limit").value_or(false);
    b.exceeded = optionalBool(o, "exceeded").value_or(false);
    b.lowBalanceThresholdCredits = optionalDouble(o, "low_balance_threshold_credits");
    budget = std::move(b);
}
