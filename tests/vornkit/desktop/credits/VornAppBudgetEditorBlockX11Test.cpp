/*
 * Drives the budget editor through its widgets and checks what it asks of its source and what it
 * tells the user. Typed text is validated, a valid pair of caps goes to the source, and the
 * message changes once the source answers. The fake source holds each completion until the test
 * calls answer(), so the state between request and reply can be checked too. Child widgets are
 * found by object name, which ties these tests to the names the block gives them.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "VornQtTestSupport.h"

#include "vornkit/desktop/credits/VornAppBudgetEditorBlock.h"

using VornQtTestSupport::application;
using VornQtTestSupport::render;
using VornQtTestSupport::settle;
using VornQtTestSupport::shot;

namespace {

class FakeBudgetSource final : public VornBudgetEditorSource {
public:
    std::optional<VornAppBudgetStatus> budget;
    bool saving = false;
    // One daily and monthly pair per save request, in order; an empty optional stands for no
    // limit.
    std::vector<std::pair<std::optional<double>, std::optional<double>>> saves;
    int deletes = 0;

    [[nodiscard]] std::optional<VornAppBudgetStatus> currentAppBudget() const override { return budget; }
    [[nodiscard]] bool isSavingBudget() const override { return saving; }
    // Answers later, as the real store does from its worker thread.
    void saveAppBudget(std::optional<double> daily, std::optional<double> monthly, Completion done) override
    {
        saves.emplace_back(daily, monthly);
        pending = std::move(done);
    }
    void deleteAppBudget(Completion done) override
    {
        ++deletes;
        pending = std::move(done);
    }
    void answer(bool succeeded)
    {
        // Fails when no request is waiting, so answer() also proves that one was sent. The failure
        // leaves this method only, not the calling test.
        ASSERT_TRUE(pending);
        // Emptied before the call, so a request made from inside the completion isn't lost.
        auto done = std::move(pending);
        pending = nullptr;
        std::thread([&] { done(succeeded); }).join();
        settle();
    }
    // Saves and deletes share this one slot; a second request before answer() replaces the first
    // completion.
    Completion pending;
};

VornAppBudgetStatus caps(std::optional<double> daily, std::optional<double> monthly)
{
    VornAppBudgetStatus b;
    b.app = "vornkelo";
    b.dailyLimitCredits = daily;
    b.monthlyLimitCredits = monthly;
    return b;
}

class VornAppBudgetEditorBlockX11Test : public testing::Test {
protected:
    void SetUp() override { application(); }
    template <typename T>
    static T* child(QWidget& parent, const char* name)
    {
        auto* found = parent.findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because gtest's fatal checks can't be used in a function that
        // returns a value.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(VornAppBudgetEditorBlockX11Test, OpensFilledAndSavesThroughTheSource)
{
    FakeBudgetSource source;
    source.budget = caps(25, 12.5);
    VornAppBudgetEditorBlock block(source, VornLanguage::en);
    // Besides taking the picture, this gets the block shown; isVisible() is true for a child only
    // while its parents are shown.
    shot(block, "budget-editor-closed-en", 360);
    auto* panel = child<QWidget>(block, "panel");
    EXPECT_FALSE(panel->isVisible());

    QTest::mouseClick(child<QWidget>(block, "header"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(panel->isVisible());
    auto* daily = child<QLineEdit>(block, "daily");
    auto* monthly = child<QLineEdit>(block, "monthly");
    // A whole number is written without decimals and other amounts with two: 25 gives "25" and
    // 12.5 gives "12.50".
    EXPECT_EQ(daily->text(), "25");
    EXPECT_EQ(monthly->text(), "12.50");
    EXPECT_TRUE(child<QPushButton>(block, "clear")->isVisible());

    // Return in a field sends nothing.
    daily->setFocus();
    QTest::keyClick(daily, Qt::Key_Return);
    EXPECT_TRUE(source.saves.empty());

    // Selecting first makes the typed text replace the old value; otherwise it would be added to
    // "25".
    daily->selectAll();
    QTest::keyClicks(daily, "abc");
    QTest::mouseClick(child<QPushButton>(block, "save"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(source.saves.empty());
    auto* message = child<QLabel>(block, "message");
    EXPECT_EQ(message->text(), "Enter valid non-negative numbers (or leave blank for unlimited).");
    shot(block, "budget-editor-invalid-en", 360);

    daily->selectAll();
    // A comma is accepted as the decimal separator, so "1,5" is sent as 1.5, as the second save
    // below confirms.
    QTest::keyClicks(daily, "1,5");
    QTest::mouseClick(child<QPushButton>(block, "save"), Qt::LeftButton);
    ASSERT_EQ(source.saves.size(), 1U);
    // A valid save clears the earlier error at once, before the source has answered.
    EXPECT_TRUE(message->text().isEmpty());
    source.answer(false);
    EXPECT_TRUE(message->text().isEmpty());

    // The refused save left the fields as they were, so another click sends the same caps again.
    QTest::mouseClick(child<QPushButton>(block, "save"), Qt::LeftButton);
    ASSERT_EQ(source.saves.size(), 2U);
    EXPECT_EQ(source.saves[1].first, 1.5);
    EXPECT_EQ(source.saves[1].second, 12.5);
    // "Saved" waits for the store's word.
    EXPECT_TRUE(message->text().isEmpty());
    source.answer(true);
    EXPECT_EQ(message->text(), "App limits updated.");
    // The field keeps the text as typed; it is neither reformatted to "1.50" nor refilled from the
    // source, which still holds 25.
    EXPECT_EQ(daily->text(), "1,5");
}

TEST_F(VornAppBudgetEditorBlockX11Test, BusyStoreDisablesButtonsAndTurkishTexts)
{
    FakeBudgetSource source;
    VornAppBudgetEditorBlock block(source, VornLanguage::tr);
    block.toggle();
    shot(block, "budget-editor-tr", 360);
    // With no budget set there is nothing to clear, so the button is hidden.
    EXPECT_FALSE(child<QPushButton>(block, "clear")->isVisible());
    EXPECT_EQ(child<QLineEdit>(block, "daily")->placeholderText(), "Limitsiz");
    EXPECT_EQ(child<QLineEdit>(block, "daily")->text(), "");

    source.budget = caps(std::nullopt, 40);
    source.saving = true;
    // The block is told to read the source again, as changing the fake's fields notifies nobody.
    block.refresh();
    settle();
    auto* save = child<QPushButton>(block, "save");
    auto* clear = child<QPushButton>(block, "clear");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(clear->isEnabled());
    // Called directly, past the disabled buttons, to show that the methods themselves refuse while
    // a save is running.
    block.saveCaps();
    block.clearCaps();
    EXPECT_TRUE(source.saves.empty());
    EXPECT_EQ(source.deletes, 0);
    shot(block, "budget-editor-tr-narrow-saving", 230);

    source.saving = false;
    block.refresh();
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(source.deletes, 1);
    source.answer(true);
    EXPECT_EQ(child<QLabel>(block, "message")->text(), "Limitler kaldırıldı.");
    // The field is emptied on success even though the fake's budget still holds 40.
    EXPECT_EQ(child<QLineEdit>(block, "monthly")->text(), "");

    // An answer that arrives after the block is gone is dropped.
    auto gone = std::make_unique<VornAppBudgetEditorBlock>(source, VornLanguage::en);
    gone->toggle();
    gone->saveCaps();
    // The source still holds the completion of a block that no longer exists, so running it must
    // not touch the block.
    gone.reset();
    source.answer(true);
}

} // namespace
