#include "vornkit/credits/VornCreditAccountProfile.h"

#include <cmath>
#include <limits>

#include "vornkit/credits/VornCreditsPortal.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/utilities/VornSaturatingAdd.h"

using VornJson::putOptional;

double VornCreditAccountProfile::creditsAvailable() const
{
    return static_cast<double>(availableMicros) / static_cast<double>(creditUnitMicros > 1 ? creditUnitMicros : 1);
}

double VornCreditAccountProfile::creditsHeld() const
{
    return static_cast<double>(heldMicros) / static_cast<double>(creditUnitMicros > 1 ? creditUnitMicros : 1);
}

double VornCreditAccountProfile::availableUSD() const { return static_cast<double>(availableMicros) / 1'000'000.0; }

VornCreditAccountProfile VornCreditAccountProfile::updatingBalance(std::optional<double> usd,
                                                                   std::optional<double> credits) const
{
    const std::int64_t unit = creditUnitMicros > 1 ? creditUnitMicros : 1;
    std::int64_t available = 0;
    if (usd && std::isfinite(*usd)) {
        available = vornCreditsMicros(*usd * 1'000'000.0);
    } else if (credits && std::isfinite(*credits)) {
        available = vornCreditsMicros(*credits * static_cast<double>(unit));
    } else {
        return *this;
    }
    VornCreditAccountProfile updated = *this;
    updated.availableMicros = available;
    updated.balanceMicros = vornSaturatingAdd(available, heldMicros);
    updated.creditUnitMicros = unit;
    const double threshold = lowBalanceThresholdCredits.value_or(2000.0);
    updated.lowBalance =
        available == 0 || static_cast<double>(available) / static_cast<double>(unit) < threshold;
    return updated;
}

void to_json(nlohmann::json& json, const VornCreditAccountProfile& profile)
{
    json = {{"balance_micros", profile.balanceMicros},
            {"held_micros", profile.heldMicros},
            {"available_micros", profile.availableMicros},
            {"credit_unit_micros", profile.creditUnitMicros},
            {"low_balance", profile.lowBalance},
            {"portal_url", profile.portalUrl}};
    putOptional(json, "user_id", profile.userId);
    putOptional(json, "email", profile.email);
    putOptional(json, "name", profile.name);
    putOptional(json, "low_balance_threshold_credits", profile.lowBalanceThresholdCredits);
    putOptional(json, "app_budgets", profile.appBudgets);
    putOptional(json, "current_app_budget", profile.currentAppBudget);
    putOptional(json, "budget_warnings", profile.budgetWarnings);
}

void from_json(const nlohmann::json& json, VornCreditAccountProfile& profile)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "profile");
    VornCreditAccountProfile p;
    p.userId = optionalString(o, "user_id");
    p.email = optionalString(o, "email");
    p.name = optionalString(o, "name");
    p.availableMicros = optionalInt64(o, "available_micros").value_or(0);
    p.heldMicros = optionalInt64(o, "held_micros").value_or(0);
    p.balanceMicros = optionalInt64(o, "balance_micros").value_or(vornSaturatingAdd(p.availableMicros, p.heldMicros));
    const auto unit = optionalInt64(o, "credit_unit_micros");
    p.creditUnitMicros = unit ? (*unit < 1 ? 1 : *unit) : 1000;
    p.lowBalance = optionalBool(o, "low_balance").value_or(false);
    p.portalUrl = optionalString(o, "portal_url").value_or(std::string(VornCreditsPortal::defaultPortalURL));
    p.lowBalanceThresholdCredits = optionalDouble(o, "low_balance_threshold_credits");
    if (has(o, "app_budgets")) {
        std::vector<VornAppBudgetStatus> budgets;
        for (const auto& element : requireArray(o, "app_budgets")) {
            budgets.push_back(element.get<VornAppBudgetStatus>());
        }
        p.appBudgets = std::move(budgets);
    }
    if (has(o, "current_app_budget")) {
        p.currentAppBudget = o.at("current_app_budget").get<VornAppBudgetStatus>();
    }
    if (has(o, "budget_warnings")) {
        std::vector<VornBudgetWarning> warnings;
        for (const auto& element : requireArray(o, "budget_warnings")) {
            warnings.push_back(element.get<VornBudgetWarning>());
        }
        p.budgetWarnings = std::move(warnings);
    }
    profile = std::move(p);
}

std::int64_t vornCreditsMicros(double amount)
{
    const double rounded = std::round(amount);
    if (!(rounded > 0)) {
        return 0;
    }
    if (rounded >= 9223372036854775807.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(rounded);
}
