/*
 * Pins the numbers, texts and tints that a budget summary shows. The first two tests feed
 * progressFillWidth and percentage with ratios that are negative, huge, infinite or NaN, and each
 * must still give a bounded result. The next builds single rows through spendRow, where cap,
 * ratio, exceeded flag and language decide amount and tint. The last two go through summary, which
 * turns a whole budget status into a title, an optional badge and one row each for day and month,
 * or into a single line when there is no budget.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vornkit/credits/ui/VornAppBudgetSummaryText.h"

namespace {

using namespace VornAppBudgetSummaryText;

// NaN is unequal even to itself, so the tables use it only as input and expect an ordinary number
// back.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Fills the daily side only. The monthly cap and the nearLimit and exceeded flags keep their
// defaults, which give an uncapped month row and no badge. With ratio left out, the row has to
// work it out from spent and cap: 8 of 10 gives 0.8.
VornAppBudgetStatus dailyBudget(double cap, double spent, std::optional<double> ratio = std::nullopt)
{
    VornAppBudgetStatus budget;
    budget.app = "vornkelo";
    budget.dailyLimitCredits = cap;
    budget.spentTodayCredits = spent;
    budget.dailyRatio = ratio;
    return budget;
}

TEST(VornAppBudgetSummaryTextTest, FillWidthIsClampedForEveryRatio)
{
    struct Case {
        double ratio;
        double width;
        double expected;
    };
    // A tiny positive ratio still gets a visible sliver: 0.001 of 300 would be 0.3 and is raised
    // to 4. The width wins over that minimum, so on a bar of 2 the fill is 2. Zero, negative and
    // NaN ratios give 0, as does a width that is zero, negative or NaN. In the last row 1e308 * 10
    // overflows to infinity and fills the bar.
    const Case cases[] = {
        {0.001, 300, 4},  {0.5, 300, 150}, {1, 300, 300},   {1.7, 300, 300},   {inf, 300, 300},
        {0, 300, 0},      {-0.3, 300, 0},  {-inf, 300, 0},  {nan, 300, 0},     {0.001, 2, 2},
        {0.5, 0, 0},      {0.5, -10, 0},   {0.5, nan, 0},   {1e308 * 10, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " on " << c.width);
        const double fill = progressFillWidth(c.ratio, c.width);
        EXPECT_TRUE(std::isfinite(fill));
        EXPECT_DOUBLE_EQ(fill, c.expected);
    }
}

TEST(VornAppBudgetSummaryTextTest, PercentageRoundsHalfAwayAndStaysInRange)
{
    struct Case {
        double ratio;
        int expected;
    };
    // Halves move away from zero on both sides: 0.015 is 1.5 percent and gives 2, -0.015 gives -2.
    // Results stop at 999 and -999, so 12.5 (1250 percent) reads 999 while 9.99 reaches that bound
    // by itself. NaN counts as the upper bound here, although the fill width treats it as 0.
    const Case cases[] = {
        {0.8, 80},    {1.2, 120},   {0.015, 2},  {-0.015, -2}, {0.004, 0},  {12.5, 999},  {9.99, 999},
        {nan, 999},   {inf, 999},   {-inf, -999}, {-1e300, -999}, {1e300, 999}, {-0.2, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(percentage(c.ratio), c.expected);
    }
}

TEST(VornAppBudgetSummaryTextTest, SpendRowTextAndTint)
{
    const SpendRow capped = spendRow("Today", 1.5, 10, 0.15, false, VornLanguage::en);
    EXPECT_TRUE(capped.hasCap);
    EXPECT_EQ(capped.amount, "1.5 / 10 cr (15%)");
    EXPECT_EQ(capped.tint, VornBudgetTint::success);

    // With the exceeded argument false, a ratio of exactly 0.8 is already enough for the warning
    // tint.
    const SpendRow near = spendRow("Today", 8, 10, 0.8, false, VornLanguage::en);
    EXPECT_EQ(near.amount, "8 / 10 cr (80%)");
    EXPECT_EQ(near.tint, VornBudgetTint::warning);

    EXPECT_EQ(spendRow("x", 12, 10, 1.2, false, VornLanguage::en).tint, VornBudgetTint::danger);
    // NaN fails every ordered comparison, so a plain chain of threshold checks would let it fall
    // through to success. A ratio nobody can read must look alarming instead, and its text shows
    // 999%.
    EXPECT_EQ(spendRow("x", 1, 10, nan, false, VornLanguage::en).tint, VornBudgetTint::danger);
    EXPECT_EQ(spendRow("x", 1, 10, nan, false, VornLanguage::en).amount, "1 / 10 cr (999%)");
    // The exceeded argument alone forces danger, even at 10 percent.
    EXPECT_EQ(spendRow("x", 1, 10, 0.1, true, VornLanguage::en).tint, VornBudgetTint::danger);

    // Turkish changes the decimal mark and the unit, not the layout. The ratio 0.3448 is 34.48
    // percent and rounds down to 34.
    const SpendRow turkish = spendRow("Bugün", 2.5, 7.25, 0.3448, false, VornLanguage::tr);
    EXPECT_EQ(turkish.amount, "2,5 / 7,25 kr (34%)");

    // A cap of 0, below 0 or absent is no cap at all: no bar even when the gateway sends a ratio.
    for (const std::optional<double> cap : {std::optional<double>(0), std::optional<double>(-3), std::optional<double>()}) {
        const SpendRow open = spendRow("Today", 3.5, cap, 0.9, false, VornLanguage::en);
        EXPECT_FALSE(open.hasCap);
        EXPECT_EQ(open.amount, "3.5 cr \u00B7 No cap");
    }
    EXPECT_EQ(spendRow("Bu Ay", 3.5, std::nullopt, 0, false, VornLanguage::tr).amount, "3,5 kr \u00B7 Limitsiz");
}

TEST(VornAppBudgetSummaryTextTest, SummaryWithoutBudgetShowsTheLineAndTheWarnings)
{
    VornBudgetWarning warning;
    warning.kind = "low_balance";
    // Severity in capitals must still select the danger tint and the octagon symbol; the empty
    // severity further down falls back to warning.
    warning.severity = "CRITICAL";
    warning.message = "Balance is low";
    VornBudgetWarning soft = warning;
    soft.severity = "";
    soft.message = "Second";

    const Summary english = summary("VornKelo", std::nullopt, {warning, soft}, VornLanguage::en);
    EXPECT_EQ(english.title, "VornKelo Spending");
    EXPECT_FALSE(english.badge);
    EXPECT_TRUE(english.rows.empty());
    EXPECT_EQ(english.noBudgetLine, "No spending cap configured for VornKelo yet.");
    ASSERT_EQ(english.warnings.size(), 2U);
    EXPECT_EQ(english.warnings[0].symbol(), "exclamationmark.octagon.fill");
    EXPECT_EQ(english.warnings[0].tint(), VornBudgetTint::danger);
    EXPECT_EQ(english.warnings[1].message, "Second");
    EXPECT_EQ(english.warnings[1].symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(english.warnings[1].tint(), VornBudgetTint::warning);

    const Summary turkish = summary("VornKelo", std::nullopt, {}, VornLanguage::tr);
    EXPECT_EQ(turkish.title, "VornKelo Harcaması");
    EXPECT_EQ(turkish.noBudgetLine, "VornKelo için henüz harcama limiti tanımlanmadı.");
    EXPECT_TRUE(turkish.warnings.empty());
}

TEST(VornAppBudgetSummaryTextTest, SummaryRowsBadgeAndExceededPerRow)
{
    // No daily ratio is given, so the first row must derive 8 / 10. Both flags are set on purpose:
    // the exceeded badge has to win over the near-limit one.
    VornAppBudgetStatus budget = dailyBudget(10, 8);
    budget.monthlyLimitCredits = 100;
    budget.spentMonthCredits = 50;
    budget.monthlyRatio = 0.5;
    budget.nearLimit = true;
    budget.exceeded = true;

    Summary result = summary("App", budget, {}, VornLanguage::en);
    ASSERT_TRUE(result.badge);
    EXPECT_EQ(result.badge->text, "Cap Reached");
    EXPECT_EQ(result.badge->tint, VornBudgetTint::danger);
    ASSERT_EQ(result.rows.size(), 2U);
    EXPECT_EQ(result.rows[0].label, "Today");
    EXPECT_EQ(result.rows[0].amount, "8 / 10 cr (80%)");
    EXPECT_FALSE(result.rows[0].exceeded);
    EXPECT_EQ(result.rows[0].tint, VornBudgetTint::warning);
    // Exceeded overall but this month at half: the row follows its own ratio.
    EXPECT_EQ(result.rows[1].label, "This Month");
    EXPECT_FALSE(result.rows[1].exceeded);
    EXPECT_EQ(result.rows[1].tint, VornBudgetTint::success);
    EXPECT_TRUE(result.noBudgetLine.empty());

    // The same overall flag as before, but now the day itself is at 12 / 10 = 1.2, so its row is
    // marked too. The text reports 120% while the bar stops at its full 300.
    budget = dailyBudget(10, 12);
    budget.exceeded = true;
    result = summary("App", budget, {}, VornLanguage::en);
    EXPECT_TRUE(result.rows[0].exceeded);
    EXPECT_EQ(result.rows[0].amount, "12 / 10 cr (120%)");
    EXPECT_DOUBLE_EQ(progressFillWidth(result.rows[0].ratio, 300), 300);

    // A ratio sent by the gateway takes precedence over the derived one: 1 / 10 would be 10%, yet
    // 12.5 is used and cut to 999%.
    budget = dailyBudget(10, 1, 12.5);
    budget.nearLimit = true;
    result = summary("App", budget, {}, VornLanguage::tr);
    ASSERT_TRUE(result.badge);
    EXPECT_EQ(result.badge->text, "Limite Yakın");
    EXPECT_EQ(result.rows[0].label, "Bugün");
    EXPECT_EQ(result.rows[0].amount, "1 / 10 kr (999%)");
    // The month row is present even without a monthly cap, so callers can rely on day first, month
    // second.
    EXPECT_EQ(result.rows[1].label, "Bu Ay");
    EXPECT_EQ(result.rows[1].amount, "0 kr \u00B7 Limitsiz");

    // A cap of 0 with a gateway ratio still counts as no cap.
    result = summary("App", dailyBudget(0, 2, 0.9), {}, VornLanguage::en);
    EXPECT_FALSE(result.badge);
    EXPECT_FALSE(result.rows[0].hasCap);
}

} // namespace
