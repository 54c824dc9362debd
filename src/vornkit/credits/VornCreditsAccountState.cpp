/*
 * Reads the current app's budget, the warnings and one overall health grade out of the last
 * fetched profile. healthStatus builds on the other two methods and returns at the first rule that
 * matches, with the critical rules ahead of the warning ones. Nothing here locks or changes the
 * state, so a caller can work on its own snapshot.
 */
#include "vornkit/credits/VornCreditsAccountState.h"

#include "vornkit/ai/VornAIText.h"

std::optional<VornAppBudgetStatus> VornCreditsAccountState::currentAppBudget(std::string_view appName) const
{
    if (!profile) {
        return std::nullopt;
    }
    if (profile->currentAppBudget) {
        return profile->currentAppBudget;
    }
    if (profile->appBudgets) {
        for (const auto& budget : *profile->appBudgets) {
            if (VornAIText::equalsIgnoringCase(budget.app, appName)) {
                return budget;
            }
        }
    }
    return std::nullopt;
}

std::vector<VornBudgetWarning> VornCreditsAccountState::budgetWarnings() const
{
    if (!profile || !profile->budgetWarnings) {
        return {};
    }
    return *profile->budgetWarnings;
}

VornCreditsHealthStatus VornCreditsAccountState::healthStatus(std::string_view appName) const
{
    if (!isSignedIn || !profile) {
        return VornCreditsHealthStatus::disconnected;
    }
    // Less than one micro left is critical whatever the budgets say, so zero and negative balances
    // end here.
    if (profile->availableMicros < 1) {
        return VornCreditsHealthStatus::critical;
    }
    const auto budget = currentAppBudget(appName);
    if (budget && budget->exceeded) {
        return VornCreditsHealthStatus::critical;
    }
    const auto warnings = budgetWarnings();
    for (const auto& warning : warnings) {
        if (warning.isCritical()) {
            return VornCreditsHealthStatus::critical;
        }
    }
    if (budget) {
        const auto daily = budget->effectiveDailyRatio();
        const auto monthly = budget->effectiveMonthlyRatio();
        // A missing ratio is skipped, and a ratio of exactly 0.8 already warns.
        if ((daily && *daily >= 0.8) || budget->nearLimit || profile->lowBalance || (monthly && *monthly >= 0.8)) {
            return VornCreditsHealthStatus::warning;
        }
    } else if (profile->lowBalance) {
        return VornCreditsHealthStatus::warning;
    }
    if (!warnings.empty()) {
        return VornCreditsHealthStatus::warning;
    }
    return VornCreditsHealthStatus::healthy;
}
