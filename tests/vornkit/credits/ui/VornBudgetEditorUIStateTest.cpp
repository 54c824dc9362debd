/*
 * Drives the budget editor's state through its cycle without a real store. toggle opens the editor
 * and copies the current caps into two text fields, or closes it and leaves them alone. beginSave
 * parses the texts and returns a pair of caps, or nothing plus a validation error. The caller then
 * reports the store's answer through finishSave or finishClear, and only a success there may
 * produce a saved notice.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vornkit/credits/ui/VornBudgetEditorUIState.h"

namespace {

// Only the reading side is used by toggle.
class TestBudgetSource final : public VornBudgetEditorSource {
public:
    std::optional<VornAppBudgetStatus> budget;
    [[nodiscard]] std::optional<VornAppBudgetStatus> currentAppBudget() const override { return budget; }
    [[nodiscard]] bool isSavingBudget() const override { return false; }
    // Both writing methods drop their Completion without calling it, so a test that waited for an
    // answer through this source would never get one.
    void saveAppBudget(std::optional<double>, std::optional<double>, Completion) override {}
    void deleteAppBudget(Completion) override {}
};

// An empty optional stands for a side without a cap.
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
    TestBudgetSource source;
    // A whole number is shown bare and a fraction with two decimals, so 25 gives "25" and 12.5
    // gives "12.50".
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

    // Text typed after opening has to survive closing, and so does the error; they are reset on
    // the next opening, not here.
    state.dailyLimitText = "7";
    state.validationError = "kept";
    state.toggle(source);
    EXPECT_FALSE(state.isExpanded);
    EXPECT_EQ(state.dailyLimitText, "7");
    EXPECT_EQ(state.validationError, "kept");

    // Reopening overwrites the leftover "7" from the store. A cap of 0 means no cap, so its field
    // is blank rather than "0", and with no monthly cap either there is nothing to clear.
    source.budget = caps(0, std::nullopt);
    state.toggle(source);
    EXPECT_EQ(state.dailyLimitText, "");
    EXPECT_EQ(state.monthlyLimitText, "");
    EXPECT_FALSE(VornBudgetEditorUIState::canClear(source.budget));
    EXPECT_FALSE(VornBudgetEditorUIState::canClear(std::nullopt));
    EXPECT_TRUE(VornBudgetEditorUIState::canClear(caps(std::nullopt, 3)));
}

TEST(VornBudgetEditorUIStateTest, UnacceptableInputGivesNoCapsToSend)
{
    // Includes forms that common number parsers accept: "inf" and "nan" parse to values that are
    // no usable cap, and 1e400 is beyond the range of a double.
    for (const char* bad : {"-3", "abc", "inf", "nan", "1e400"}) {
        SCOPED_TRACE(bad);
        VornBudgetEditorUIState state;
        state.savedNotice = "App limits updated.";
        // The daily text is valid, yet one bad field blocks the whole save, so the caller cannot
        // send half of the pair. The bad text stays in place for the user to correct.
        state.dailyLimitText = "5";
        state.monthlyLimitText = bad;
        EXPECT_FALSE(state.beginSave(VornLanguage::en));
        EXPECT_EQ(state.validationError, "Enter valid non-negative numbers (or leave blank for unlimited).");
        EXPECT_FALSE(state.savedNotice);
        EXPECT_EQ(state.monthlyLimitText, bad);
    }
    VornBudgetEditorUIState state;
    state.dailyLimitText = "x";
    EXPECT_FALSE(state.beginSave(VornLanguage::tr));
    EXPECT_EQ(state.validationError, "Geçerli, negatif olmayan sayılar girin (limitsiz için boş bırakın).");
}

TEST(VornBudgetEditorUIStateTest, SavedShowsOnlyWhenTheStoreSucceeds)
{
    VornBudgetEditorUIState state;
    // A comma works as the decimal mark and a space inside the digits is ignored: 1.5 and 1000. No
    // notice may appear until finishSave reports success.
    state.dailyLimitText = "1,5";
    state.monthlyLimitText = "1 000";
    auto caps = state.beginSave(VornLanguage::en);
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->first, 1.5);
    EXPECT_EQ(caps->second, 1000);
    EXPECT_FALSE(state.savedNotice);
    state.finishSave(true, VornLanguage::en);
    EXPECT_EQ(state.savedNotice, "App limits updated.");
    EXPECT_EQ(state.dailyLimitText, "1,5");

    // Zero and blank both become an empty optional, meaning unlimited. This beginSave must also
    // remove the notice left by the previous successful save.
    state.dailyLimitText = "0";
    state.monthlyLimitText = "";
    caps = state.beginSave(VornLanguage::en);
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->first, std::nullopt);
    EXPECT_EQ(caps->second, std::nullopt);
    EXPECT_FALSE(state.savedNotice);
    // A store failure is not an input error, so validationError stays empty as well.
    state.finishSave(false, VornLanguage::en);
    EXPECT_FALSE(state.savedNotice);
    EXPECT_FALSE(state.validationError);

    // A failed clear changes nothing; a successful one empties both fields.
    state.dailyLimitText = "4";
    state.finishClear(false, VornLanguage::en);
    EXPECT_EQ(state.dailyLimitText, "4");
    EXPECT_FALSE(state.savedNotice);
    // Planted so that the successful clear has an old error to remove along with the texts.
    state.validationError = "old";
    state.finishClear(true, VornLanguage::tr);
    EXPECT_EQ(state.dailyLimitText, "");
    EXPECT_EQ(state.monthlyLimitText, "");
    EXPECT_FALSE(state.validationError);
    EXPECT_EQ(state.savedNotice, "Limitler kaldırıldı.");
}

} // namespace
