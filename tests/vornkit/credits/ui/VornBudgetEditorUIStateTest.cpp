#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vornkit/credits/ui/VornBudgetEditorUIState.h"

namespace {

class FakeBudgetSource final : public VornBudgetEditorSource {
public:
    std::optional<VornAppBudgetStatus> budget;
    bool saving = false;
    bool succeed = true;
    std::vector<std::pair<std::optional<double>, std::optional<double>>> saves;
    int deletes = 0;

    [[nodiscard]] std::optional<VornAppBudgetStatus> currentAppBudget() const override { return budget; }
    [[nodiscard]] bool isSavingBudget() const override { return saving; }
    bool saveAppBudget(std::optional<double> daily, std::optional<double> monthly) override
    {
        saves.emplace_back(daily, monthly);
        return succeed;
    }
    bool deleteAppBudget() override
    {
        ++deletes;
        return succeed;
    }
};

VornAppBudgetStatus caps(std::optional<double> daily, std::optional<double> monthly)
{
    VornAppBudgetStatus b;
    b.app = "vornkelo";
    b.dailyLimitCredits = daily;
    b.monthlyLimitCredits = monthly;
    return b;
}

TEST(VornBudgetEditorUIStateTest, OpeningFillsFromTheStoreAndClosingKeepsTheTexts)
{
    FakeBudgetSource source;
    source.budget = caps(25, 12.5);
    VornBudgetEditorUIState state;
    state.savedNotice = "App limits updated.";
    state.validationError = "bad";
    state.toggle(source);
    EXPECT_TRUE(state.isExpanded);
    EXPECT_EQ(state.dailyLimitText, "25");
    EXPECT_EQ(state.monthlyLimitText, "12.50");
    EXPECT_FALSE(state.validationError);
    EXPECT_FALSE(state.savedNotice);

    state.dailyLimitText = "7";
    state.validationError = "kept";
    state.toggle(source);
    EXPECT_FALSE(state.isExpanded);
    EXPECT_EQ(state.dailyLimitText, "7");
    EXPECT_EQ(state.validationError, "kept");

    source.budget = caps(0, std::nullopt);
    state.toggle(source);
    EXPECT_EQ(state.dailyLimitText, "");
    EXPECT_EQ(state.monthlyLimitText, "");
    EXPECT_FALSE(VornBudgetEditorUIState::canClear(source.budget));
    EXPECT_FALSE(VornBudgetEditorUIState::canClear(std::nullopt));
    EXPECT_TRUE(VornBudgetEditorUIState::canClear(caps(std::nullopt, 3)));
}

TEST(VornBudgetEditorUIStateTest, UnacceptableInputSendsNothing)
{
    for (const char* bad : {"-3", "abc", "inf", "nan", "1e400"}) {
        SCOPED_TRACE(bad);
        FakeBudgetSource source;
        VornBudgetEditorUIState state;
        state.savedNotice = "App limits updated.";
        state.dailyLimitText = "5";
        state.monthlyLimitText = bad;
        state.saveCaps(source, VornLanguage::en);
        EXPECT_TRUE(source.saves.empty());
        EXPECT_EQ(state.validationError, "Enter valid non-negative numbers (or leave blank for unlimited).");
        EXPECT_FALSE(state.savedNotice);
        EXPECT_EQ(state.monthlyLimitText, bad);
    }
    FakeBudgetSource source;
    VornBudgetEditorUIState state;
    state.dailyLimitText = "x";
    state.saveCaps(source, VornLanguage::tr);
    EXPECT_EQ(state.validationError, "Geçerli, negatif olmayan sayılar girin (limitsiz için boş bırakın).");
}

TEST(VornBudgetEditorUIStateTest, SavedShowsOnlyWhenTheStoreSucceeds)
{
    FakeBudgetSource source;
    VornBudgetEditorUIState state;
    state.dailyLimitText = "1,5";
    state.monthlyLimitText = "1 000";
    state.saveCaps(source, VornLanguage::en);
    ASSERT_EQ(source.saves.size(), 1U);
    EXPECT_EQ(source.saves[0].first, 1.5);
    EXPECT_EQ(source.saves[0].second, 1000);
    EXPECT_EQ(state.savedNotice, "App limits updated.");
    EXPECT_EQ(state.dailyLimitText, "1,5");

    state.dailyLimitText = "0";
    state.monthlyLimitText = "";
    source.succeed = false;
    state.saveCaps(source, VornLanguage::en);
    ASSERT_EQ(source.saves.size(), 2U);
    EXPECT_EQ(source.saves[1].first, std::nullopt);
    EXPECT_EQ(source.saves[1].second, std::nullopt);
    EXPECT_FALSE(state.savedNotice);
    EXPECT_FALSE(state.validationError);

    // A failed clear changes nothing; a successful one empties both fields.
    state.dailyLimitText = "4";
    state.clearCaps(source, VornLanguage::en);
    EXPECT_EQ(state.dailyLimitText, "4");
    EXPECT_FALSE(state.savedNotice);
    source.succeed = true;
    state.validationError = "old";
    state.clearCaps(source, VornLanguage::tr);
    EXPECT_EQ(source.deletes, 2);
    EXPECT_EQ(state.dailyLimitText, "");
    EXPECT_EQ(state.monthlyLimitText, "");
    EXPECT_FALSE(state.validationError);
    EXPECT_EQ(state.savedNotice, "Limitler kaldırıldı.");
}

} // namespace
