/*
 * Turns a budget record and its warnings into display strings, tints and a bar width, without
 * keeping state. The summary function builds the title, badge and rows; each row goes through
 * spendRow, which asks for a percentage and a tint only when there is a cap. The bar width is
 * worked out separately, from a ratio and the width at hand.
 */
#include "vornkit/credits/ui/VornAppBudgetSummaryText.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vornkit/credits/ui/VornCreditsUIFormatter.h"
#include "vornkit/language/VornText.h"

namespace VornAppBudgetSummaryText {
namespace {

constexpr double minimumFill = 4;
constexpr double percentageCap = 999;

} // namespace

double progressFillWidth(double ratio, double availableWidth)
{
    if (!std::isfinite(availableWidth) || availableWidth <= 0)
        return 0;
    // `!(ratio > 0)` also catches not-a-number.
    if (!(ratio > 0))
        return 0;
    const double clamped = std::min(ratio, 1.0);
    // The minimum keeps small spending visible: ratio 0.01 on a bar of 200 gives 2, raised to 4.
    // The outer min comes last so that a bar of 3 gets 3, not 4.
    return std::min(availableWidth, std::max(minimumFill, clamped * availableWidth));
}

int percentage(double ratio)
{
    // Must come before the clamp, which would pass not-a-number on to the integer conversion.
    if (std::isnan(ratio))
        return static_cast<int>(percentageCap);
    // Clamp before converting: a huge or infinite ratio must never reach the integer conversion.
    const double bounded = std::clamp(ratio * 100, -percentageCap, percentageCap);
    return static_cast<int>(std::round(bounded));
}

VornBudgetTint barTint(double ratio, bool exceeded)
{
    // Not-a-number is tested by name because it fails both comparisons and would end up as
    // success.
    if (std::isnan(ratio) || ratio >= 1 || exceeded)
        return VornBudgetTint::danger;
    // The tint uses the unrounded ratio, so 0.996 is still warning although its percentage reads
    // 100.
    if (ratio >= 0.8)
        return VornBudgetTint::warning;
    return VornBudgetTint::success;
}

SpendRow spendRow(std::string label, double spent, std::optional<double> limit, double ratio, bool exceeded,
                  VornLanguage language)
{
    SpendRow row;
    row.label = std::move(label);
    row.ratio = ratio;
    row.exceeded = exceeded;
    // A limit of 0 or below counts as no cap, so the row keeps its default tint.
    row.hasCap = limit.has_value() && *limit > 0;
    const std::string unit = vornText("cr", "kr", language);
    const std::string spentText = VornCreditsUIFormatter::formatCredits(spent, language);
    if (row.hasCap) {
        // The percentage comes from the ratio passed in; it is not recomputed from the two
        // amounts.
        row.amount = spentText + " / " + VornCreditsUIFormatter::formatCredits(*limit, language) + " " + unit + " ("
            + std::to_string(percentage(ratio)) + "%)";
        row.tint = barTint(ratio, exceeded);
    } else {
        row.amount = spentText + " " + unit + " \u00B7 " + vornText("No cap", "Limitsiz", language);
    }
    return row;
}

std::string WarningRow::symbol() const
{
    return critical ? "exclamationmark.octagon.fill" : "exclamationmark.triangle.fill";
}

Summary summary(const std::string& appName, const std::optional<VornAppBudgetStatus>& budget,
                const std::vector<VornBudgetWarning>& warnings, VornLanguage language)
{
    Summary result;
    result.title = vornText(appName + " Spending", appName + " Harcaması", language);
    if (budget) {
        // Exceeded is tested first, so a budget with both flags set shows only the danger badge.
        if (budget->exceeded)
            result.badge = Badge{vornText("Cap Reached", "Limit Doldu", language), VornBudgetTint::danger};
        else if (budget->nearLimit)
            result.badge = Badge{vornText("Near Cap", "Limite Yakın", language), VornBudgetTint::warning};
        // A missing ratio becomes 0, which draws an empty bar.
        const double daily = budget->effectiveDailyRatio().value_or(0);
        const double monthly = budget->effectiveMonthlyRatio().value_or(0);
        // The exceeded flag covers the whole budget, so each row also needs its own ratio at 1 or
        // more: with 1.2 today and 0.3 this month, only today's row is marked.
        result.rows.push_back(spendRow(vornText("Today", "Bugün", language), budget->spentTodayCredits,
                                       budget->dailyLimitCredits, daily, budget->exceeded && daily >= 1, language));
        result.rows.push_back(spendRow(vornText("This Month", "Bu Ay", language), budget->spentMonthCredits,
                                       budget->monthlyLimitCredits, monthly, budget->exceeded && monthly >= 1,
                                       language));
    } else {
        result.noBudgetLine = vornText("No spending cap configured for " + appName + " yet.",
                                       appName + " için henüz harcama limiti tanımlanmadı.", language);
    }
    // Warnings are listed in the order given, with or without a budget record.
    for (const auto& warning : warnings)
        result.warnings.push_back(WarningRow{warning.id(), warning.message, warning.isCritical()});
    return result;
}

} // namespace VornAppBudgetSummaryText
