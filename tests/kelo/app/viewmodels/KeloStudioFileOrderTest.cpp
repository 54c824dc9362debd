#include "KeloStudioFileOrderFixture.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

using KeloFileOrder::KeloStudioFileOrderTest;

// An idle lock, a sleep or a quit while the session's own merge runs: the lock's write waits for the merge and
// then carries the held change onto what the merge wrote, never the document from before it over it. The other
// program's item stays, and the item changed on both sides is kept twice, not three times.
TEST_F(KeloStudioFileOrderTest, ALockWhileTheMergeRunsKeepsWhatTheMergeWrote)
{
    for (const char* event : {"idle lock", "sleep", "termination"}) {
        SCOPED_TRACE(event);
        startAfresh();
        holdARefusedChange("Mine");
        KeloFileOrder::StepPause pause(KeloFileOrder::Step::merge, KeloFileOrder::Point::remember);
        timers->fire(KeloStudioDiskChanges::diskCheckInterval);
        ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
        const std::string ev(event);
        if (ev == "idle lock") {
            model->session().lockVault(std::string("idle timeout (5m)"));
        } else if (ev == "sleep") {
            // The sleep lock waits for the merge on this thread: the merge goes on once the session has closed.
            const auto connection = QObject::connect(&model->session(), &KeloStudioSession::locked,
                                                     [&pause] { pause.release(); });
            model->session().lockVaultBeforeSleep("system sleep");
            QObject::disconnect(connection);
        } else {
            model->prepareForTermination();
        }
        pause.release();
        settleBackground();
        EXPECT_FALSE(model->session().isUnlocked());
        const VaultDocument onDisk = theVault();
        EXPECT_EQ(count(onDisk, "Theirs first"), 1) << "the other program's item is not written over";
        EXPECT_EQ(count(onDisk, "Mine"), 1);
        EXPECT_EQ(count(onDisk, "Shared"), 1);
        EXPECT_EQ(count(onDisk, "Shared (my version)"), 1) << "kept in both versions once";
        unlock();
        const std::string told = model->context().toastMessage().value_or("");
        EXPECT_NE(told.find("merged into it"), std::string::npos) << told;
        EXPECT_EQ(told.find("your 0 unsaved"), std::string::npos) << told;
        model->session().lockVault(std::nullopt);
        settleBackground();
    }
}

// A lock's write held up (another process holding the folder) while the user unlocks again: the new session's open
// waits for it and reads what it wrote, so its later saves keep it.
TEST_F(KeloStudioFileOrderTest, AnUnlockRightAfterALockReadsWhatTheLocksLateWriteWrote)
{
    startAfresh();
    holdARefusedChange("Mine");
    {
        KeloFileOrder::StepPause pause(KeloFileOrder::Step::lockWrite, KeloFileOrder::Point::write);
        model->session().lockVault(std::string("idle timeout (5m)"));
        ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
        model->session().unlockVault("correct horse");
        // The open waits for the lock's write however long it takes.
        for (int spin = 0; spin < 20; ++spin) {
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(model->session().isUnlocked());
        pause.release();
        ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocking(); }));
    }
    ASSERT_TRUE(model->session().isUnlocked());
    EXPECT_NE(findIn(model->items().document(), "Mine"), nullptr) << "the lock's write is what the new session read";
    EXPECT_NE(findIn(model->items().document(), "Theirs first"), nullptr);
    model->items().upsertItem(item(VaultItemKind::login, "Later"));
    flushSaves();
    settleBackground();
    const VaultDocument onDisk = theVault();
    EXPECT_EQ(count(onDisk, "Mine"), 1) << "not written over by the new session's save";
    EXPECT_EQ(count(onDisk, "Later"), 1);
    EXPECT_EQ(count(onDisk, "Theirs first"), 1);
}

// The user edits while the merge runs: the merge runs again at once onto what it wrote, keeps the item changed on
// both sides twice only, and says once what it carried, counting the changes it carried.
TEST_F(KeloStudioFileOrderTest, AMergeRunAgainAfterAnEditKeepsOneCopyAndCountsWhatItCarried)
{
    startAfresh();
    holdARefusedChange("Mine");
    {
        KeloFileOrder::StepPause pause(KeloFileOrder::Step::merge, KeloFileOrder::Point::write);
        model->session().diskChanges().mergeWithVaultOnDisk();
        ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
        model->items().upsertItem(item(VaultItemKind::login, "Edited meanwhile"));
        pause.release();
        ASSERT_TRUE(waitUntil([&] {
            return !model->session().diskChanges().holdsUnsavedChange() &&
                   findIn(model->items().document(), "Theirs first") != nullptr;
        }));
    }
    settleBackground();
    const VaultDocument shown = model->items().document();
    EXPECT_EQ(count(shown, "Shared (my version)"), 1);
    EXPECT_EQ(count(shown, "Edited meanwhile"), 1);
    EXPECT_EQ(count(shown, "Mine"), 1);
    const VaultDocument onDisk = theVault();
    EXPECT_EQ(count(onDisk, "Shared (my version)"), 1);
    EXPECT_EQ(count(onDisk, "Edited meanwhile"), 1);
    EXPECT_EQ(count(onDisk, "Theirs first"), 1);
    const std::string told = model->context().toastMessage().value_or("");
    EXPECT_NE(told.find("your 3 unsaved changes were merged"), std::string::npos) << told;
    EXPECT_NE(told.find("“Shared”"), std::string::npos) << told;
}

// The items are edited again while their merge runs: the one changed on both sides keeps one copy, holding the
// latest edit, and the one only changed here is edited, never kept twice, whether the merge runs again at once or
// an idle lock's write follows it; and the user hears of each item once.
TEST_F(KeloStudioFileOrderTest, AnItemEditedAgainWhileItsMergeRunsKeepsOneCopyWithTheLatestEdit)
{
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock ? "an idle lock follows" : "the merge runs again");
        startAfresh();
        holdARefusedChange("Mine");
        {
            KeloFileOrder::StepPause pause(KeloFileOrder::Step::merge, KeloFileOrder::Point::write);
            model->session().diskChanges().mergeWithVaultOnDisk();
            ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
            VaultItem shared = *findIn(model->items().document(), "Shared");
            shared.notes = "changed here again";
            model->items().upsertItem(shared);
            // The item added here, which the merge is writing, edited too: only ever changed here.
            VaultItem mine = *findIn(model->items().document(), "Mine");
            mine.notes = "edited while merged";
            model->items().upsertItem(mine);
            if (lock) {
                model->session().lockVault(std::string("idle timeout (5m)"));
            }
            pause.release();
            settleBackground();
        }
        if (lock) {
            unlock();
        } else {
            ASSERT_TRUE(waitUntil([&] {
                return !model->session().diskChanges().holdsUnsavedChange() &&
                       findIn(model->items().document(), "Theirs first") != nullptr;
            }));
        }
        settleBackground();
        for (const VaultDocument& document : {theVault(), model->items().document()}) {
            EXPECT_EQ(count(document, "Shared (my version)"), 1);
            ASSERT_NE(findIn(document, "Shared (my version)"), nullptr);
            EXPECT_EQ(findIn(document, "Shared (my version)")->notes, "changed here again");
            EXPECT_EQ(findIn(document, "Shared")->notes, "changed there");
            EXPECT_EQ(count(document, "Mine"), 1);
            EXPECT_EQ(count(document, "Mine (my version)"), 0);
            ASSERT_NE(findIn(document, "Mine"), nullptr);
            EXPECT_EQ(findIn(document, "Mine")->notes, "edited while merged");
            EXPECT_EQ(count(document, "Theirs first"), 1);
        }
        // "Shared" and "Mine": "Shared" once, though both runs carried it.
        const std::string told = model->context().toastMessage().value_or("");
        EXPECT_NE(told.find("your 2 unsaved changes were merged"), std::string::npos) << told;
        const std::size_t named = told.find("“Shared”");
        EXPECT_NE(named, std::string::npos) << told;
        EXPECT_EQ(told.find("“Shared”", named + 1), std::string::npos) << told;
        model->session().lockVault(std::nullopt);
        settleBackground();
    }
}

// One vault file reached under two names (a link and its target): a lock's late write under the first name comes
// before an unlock under the second, which reads what it wrote, and the program's own write is never taken for
// another program's change.
TEST_F(KeloStudioFileOrderTest, AnUnlockUnderAnotherNameOfTheFileReadsWhatTheLocksLateWriteWrote)
{
    const std::filesystem::path link = vaultFolder / "through a link.vornvault";
    unlockUnderTheVaultsNameWhileASaveThroughAnotherWaits(
        link, [&] { std::filesystem::create_symlink(vault().filename(), link); },
        "opened before the lock's write under the other name");
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(model->session().isUnlocked());
    EXPECT_NE(findIn(model->items().document(), "Saved at the lock"), nullptr);
    // The periodic look finds the file as the session read it: nothing to take in, nothing said.
    timers->fire(KeloStudioDiskChanges::diskCheckInterval);
    settleBackground();
    const std::string told = model->context().toastMessage().value_or("");
    EXPECT_EQ(told.find("changed by another program"), std::string::npos) << told;
    model->items().upsertItem(item(VaultItemKind::login, "After"));
    settleBackground();
    EXPECT_FALSE(model->session().diskChanges().holdsUnsavedChange());
    EXPECT_EQ(count(theVault(), "Saved at the lock"), 1);
    EXPECT_EQ(count(theVault(), "After"), 1);
}
