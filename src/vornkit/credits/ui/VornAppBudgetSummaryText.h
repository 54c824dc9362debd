#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/language/VornLanguage.h"

// Which of the three signal colours a budget element is drawn in.
enum class VornBudgetTint { success, warning, danger };

// Geometry and text of the running app's budget summary, worked out without any widget so that every ratio the
// gateway may send (missing, negative, huge, not a number) is handled in one place.
namespace VornAppBudgetSummaryText {

// Width of the filled part of a progress bar `availableWidth` wide: 0 for a ratio at or below 0 or not a number,
// the full width above 1, else ratio × width but at least 4; never wider than the bar.
[[nodiscard]] double progressFillWidth(double ratio, double availableWidth);
// Ratio × 100 rounded half away from zero, within -999…999; not a number shows 999.
[[nodiscard]] int percentage(double ratio);
// Bar colour for a capped row: danger at a ratio of 1 or more, not a number, or an exceeded row; warning from 0.8.
[[nodiscard]] VornBudgetTint barTint(double ratio, bool exceeded);

struct SpendRow {
    std::string label;
    std::string amount;
    // A cap present and above 0: the amount shows the cap and the percentage and a bar follows.
    bool hasCap = false;
    double ratio = 0;
    bool exceeded = false;
    VornBudgetTint tint = VornBudgetTint::success;
};

[[nodiscard]] SpendRow spendRow(std::string label, double spent, std::optional<double> limit, double ratio,
                                bool exceeded, VornLanguage language);

struct Badge {
    std::string text;
    VornBudgetTint tint = VornBudgetTint::warning;
};

struct WarningRow {
    std::string id;
    std::string message;
    bool critical = false;
    [[nodiscard]] std::string symbol() const;
    [[nodiscard]] VornBudgetTint tint() const { return critical ? VornBudgetTint::danger : VornBudgetTint::warning; }
};

struct Summary {
    std::string title;
    std::optional<Badge> badge;
    // Today and this month when the app has a budget record; empty otherwise, and `noBudgetLine` is set.
    std::vector<SpendRow> rows;
    std::string noBudgetLine;
    std::vector<WarningRow> warnings;
};

[[nodiscard]] Summary summary(const std::string& appName, const std::optional<VornAppBudgetStatus>& budget,
                              const std::vector<VornBudgetWarning>& warnings, VornLanguage language);

} // namespace VornAppBudgetSummaryText
