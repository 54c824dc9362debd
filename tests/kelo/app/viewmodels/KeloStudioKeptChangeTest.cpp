#include "KeloStudioFileOrderFixture.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <QtCore/QObject>

#include "VaultEditedDocument.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"
#include "kelo/core/services/VaultRecoveryCommit.h"
#include "vornkit/files/VornPaths.h"

// A change kept on disk by a lock that could not write it (another process held the vault's folder) meets the rest
// of the vault's life: its copies, a change of its key, the end of the process in the middle of one, a notes folder
// that cannot be used, a record that cannot be taken in. Each case says where the change ended up; none may end lost,
// in another vault, or readable with a password the vault no longer has.

namespace {

using namespace std::chrono_literals;
using Entry = KeloUnwrittenChanges::Entry;
namespace fs = std::filesystem;

class KeloStudioKeptChangeTest : public KeloFileOrder::KeloStudioFileOrderTest {
protected:
    void SetUp() override
    {
        KeloFileOrder::KeloStudioFileOrderTest::SetUp();
        // A folder held by another process is given up on soon: these tests hold it on purpose.
        folderWait = 300ms;
    }

    void TearDown() override
    {
        VaultFile::setStepHookForTesting(nullptr);
        KeloFileOrder::KeloStudioFileOrderTest::TearDown();
    }

    // A new vault with "Shared" at the default place, its password "correct horse", its recovery key noted, unlocked.
    void startVault()
    {
        if (model) {
            settleBackground();
            model.reset();
        }
        // The settings forget a vault an earlier case opened elsewhere.
        fs::remove(settingsStore->settingsURL());
        m_password = "correct horse";
        startAfresh();
        ASSERT_TRUE(model->session().generatedRecoveryKey().has_value());
        recoveryKey = std::string(model->session().generatedRecoveryKey()->view());
    }

    // The user adds `title` while another process holds the vault's folder, and the vault locks: the change is kept
    // sealed beside, the lock lets go at once, and the vault does not have it yet.
    void keepAChange(const std::string& title = "Kept")
    {
        FolderHold hold(vaultFolder);
        ASSERT_TRUE(hold.held);
        model->items().upsertItem(item(VaultItemKind::login, title));
        model->session().lockVault(std::string("idle timeout (5m)"));
        ASSERT_TRUE(waitUntil([&] { return store->isFileWorkDone(); }, 10s))
            << "the lock's write still waits for the folder another process holds";
        hold.release();
        settleBackground();
        ASSERT_EQ(keptRecordsEverywhere().size(), 1U);
        ASSERT_EQ(findIn(theVault(), title), nullptr);
    }

    // Unlocks while another process holds the folder: what was kept cannot be written now, and stays kept.
    void unlockWithTheFolderHeld()
    {
        FolderHold hold(vaultFolder);
        ASSERT_TRUE(hold.held);
        unlock(m_password);
        ASSERT_TRUE(model->session().isUnlocked()) << model->session().lockErrorMessage().value_or("");
        ASSERT_TRUE(waitUntil([&] { return store->isFileWorkDone(); }, 10s));
        QCoreApplication::processEvents();
        hold.release();
        ASSERT_EQ(keptRecordsEverywhere().size(), 1U) << "taken in while the folder was held";
    }

    void switchTo(const fs::path& file)
    {
        model->vaultFiles().switchVaultFile(file);
        settleBackground();
    }

    // The vault file at `path` as it opens with the password the vault has now.
    [[nodiscard]] VaultDocument vaultAt(const fs::path& path) const { return store->loadVault(path, m_password); }

    [[nodiscard]] std::string notice() const { return model->editorSheet().unsavedDraftNotice().value_or(""); }

    std::string recoveryKey;
};

} // namespace

// The vault's own file takes the change in, at its next unlock: a byte copy of it, one of the program's backups or a
// "(my version)" copy beside it, unlocked first, holds the same vault under the same key and is left as it is; the
// change waits (asking nothing) for the file it was kept for.
TEST_F(KeloStudioKeptChangeTest, AKeptChangeIsTakenInOnlyByTheFileItWasKeptFor)
{
    struct Case {
        const char* firstUnlocked;
        std::function<fs::path()> make;
    };
    const std::vector<Case> cases = {
        {"a byte copy beside it",
         [this] {
             const fs::path copy = vaultFolder / "copy of the vault.vornvault";
             fs::copy_file(vault(), copy);
             return copy;
         }},
        {"one of the program's backups",
         [this] {
             store->writeBackupSnapshot(vault());
             return store->listBackups().front();
         }},
        {"a \"(my version)\" copy",
         [this] {
             const std::shared_ptr<VaultSessionKey> key = keyOfTheVault(m_password);
             return store->saveCopyBeside(vaultAt(vault()), *key, vault(), " (my version)");
         }},
        {"a hard link to it (another name, and after a write another file)",
         [this] {
             const fs::path linked = vaultFolder / "hard link.vornvault";
             fs::create_hard_link(vault(), linked);
             return linked;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstUnlocked);
        startVault();
        const fs::path own = vault();
        keepAChange();
        const fs::path other = c.make();

        switchTo(other);
        unlock(m_password);
        ASSERT_TRUE(model->session().isUnlocked()) << model->session().lockErrorMessage().value_or("");
        settleBackground();
        // Where the change is: still kept, waiting for its own file; the other file never got it.
        EXPECT_EQ(keptRecordsEverywhere().size(), 1U);
        EXPECT_EQ(findIn(model->items().document(), "Kept"), nullptr);
        EXPECT_FALSE(model->session().keptChangeQuestion().has_value()) << "its own file is still there";
        EXPECT_EQ(notice().find("Saved now"), std::string::npos) << notice();
        model->session().lockVault(std::nullopt);
        settleBackground();
        EXPECT_EQ(findIn(vaultAt(other), "Kept"), nullptr);

        switchTo(own);
        unlock(m_password);
        settleBackground();
        // Where the change is: in the vault it was made in, said once.
        EXPECT_NE(findIn(vaultAt(own), "Kept"), nullptr);
        EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
        EXPECT_NE(notice().find("Saved now: your changes to “Kept”"), std::string::npos) << notice();
        model->session().lockVault(std::nullopt);
        settleBackground();
    }
}

// The file it was kept for cannot be found any more (the vault was moved), or holds another vault now (a new vault
// was created at its place): the vault, unlocked where it is now, asks the user, who takes the change in, throws it
// away, or decides later (asked again at the next unlock). Nothing is taken in unasked, and nothing is dropped
// unasked.
TEST_F(KeloStudioKeptChangeTest, AKeptChangeWhoseFileIsGoneIsTheUsersToPlace)
{
    enum class Answer { takeIn, discard, later };
    for (const bool anotherVaultThere : {false, true}) {
        for (const Answer answer : {Answer::takeIn, Answer::discard, Answer::later}) {
            SCOPED_TRACE(std::string(anotherVaultThere ? "another vault at its place" : "moved") + ", " +
                         (answer == Answer::takeIn ? "taken in" : answer == Answer::discard ? "discarded" : "later"));
            startVault();
            const fs::path original = vault();
            keepAChange();
            const fs::path moved = vaultFolder / "moved" / "vault.vornvault";
            fs::create_directories(moved.parent_path());
            fs::rename(original, moved);
            if (anotherVaultThere) {
                VaultDocument another;
                another.vaultName = "Another vault";
                another.createdAt = std::chrono::floor<std::chrono::seconds>(clock->now()) - 3600s;
                static_cast<void>(other->createAndSaveVault(another, "another horse", original));
            }

            switchTo(moved);
            unlock(m_password);
            ASSERT_TRUE(model->session().isUnlocked());
            settleBackground();
            ASSERT_TRUE(model->session().keptChangeQuestion().has_value());
            EXPECT_EQ(model->session().keptChangeQuestion()->keptFor, std::vector<fs::path>{VaultKeptChanges::fileOf(original)});
            EXPECT_EQ(model->session().keptChangeQuestion()->names, "“Kept”");
            EXPECT_EQ(findIn(model->items().document(), "Kept"), nullptr) << "taken in unasked";

            switch (answer) {
            case Answer::takeIn: model->session().takeInAstrayChanges(); break;
            case Answer::discard: model->session().discardAstrayChanges(); break;
            case Answer::later: model->session().postponeKeptChangeQuestion(); break;
            }
            settleBackground();
            EXPECT_FALSE(model->session().keptChangeQuestion().has_value());
            // Where the change is.
            switch (answer) {
            case Answer::takeIn:
                EXPECT_NE(findIn(vaultAt(moved), "Kept"), nullptr);
                EXPECT_NE(findIn(model->items().document(), "Kept"), nullptr);
                EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
                break;
            case Answer::discard:
                EXPECT_EQ(findIn(vaultAt(moved), "Kept"), nullptr);
                EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
                break;
            case Answer::later:
                EXPECT_EQ(findIn(vaultAt(moved), "Kept"), nullptr);
                EXPECT_EQ(keptRecordsEverywhere().size(), 1U);
                model->session().lockVault(std::nullopt);
                settleBackground();
                unlock(m_password);
                settleBackground();
                EXPECT_TRUE(model->session().keptChangeQuestion().has_value()) << "asked again at the next unlock";
                break;
            }
            if (anotherVaultThere) {
                // The vault now at the old place never took it.
                EXPECT_EQ(findIn(other->loadVault(original, "another horse"), "Kept"), nullptr);
            }
            model->session().lockVault(std::nullopt);
            settleBackground();
        }
    }
}

// A change kept for a vault that is gone, which the vault unlocked now cannot open: said once, where it waits, and
// kept (putting the vault back where it was takes it in); the next unlock says nothing of it again.
TEST_F(KeloStudioKeptChangeTest, AChangeKeptForAVaultThatIsGoneIsSaidOnce)
{
    startVault();
    const fs::path gone = vault();
    keepAChange();
    fs::rename(gone, vaultFolder / "elsewhere.bak");

    const fs::path second = vaultFolder / "second.vornvault";
    switchTo(second);
    model->session().createNewVault("Second", "second horse", false, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return model->session().isUnlocked(); }));
    m_password = "second horse";
    settleBackground();
    const std::string said = notice();
    EXPECT_NE(said.find("A change kept for the vault file “" + VaultKeptChanges::fileOf(gone).string() + "” waits in"),
              std::string::npos)
        << said;
    EXPECT_EQ(keptRecordsEverywhere().size(), 1U) << "kept, not dropped";
    EXPECT_FALSE(model->session().keptChangeQuestion().has_value()) << "not this vault's to take";
    model->editorSheet().setUnsavedDraftNotice(std::nullopt);
    model->session().lockVault(std::nullopt);
    settleBackground();

    unlock(m_password);
    settleBackground();
    EXPECT_EQ(notice().find("A change kept for the vault file"), std::string::npos) << "said twice: " << notice();
    model->session().lockVault(std::nullopt);
    settleBackground();

    // Put back where it was, the vault takes it in.
    fs::rename(vaultFolder / "elsewhere.bak", gone);
    m_password = "correct horse";
    switchTo(gone);
    unlock(m_password);
    settleBackground();
    EXPECT_NE(findIn(vaultAt(gone), "Kept"), nullptr);
    EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
}

// A change of the vault's key in the session after the one that kept the change (the unlock could not take it in,
// another process held the folder): a new master password, a reset through the recovery key, a new recovery key.
// Each takes the change into the vault before the key changes, in its own run, and leaves nothing that opens with
// the password it retired.
TEST_F(KeloStudioKeptChangeTest, EveryChangeOfTheKeyTakesWhatWasKeptInFirst)
{
    enum class Change { rotation, reset, newRecoveryKey };
    for (const Change change : {Change::rotation, Change::reset, Change::newRecoveryKey}) {
        SCOPED_TRACE(change == Change::rotation ? "rotation" : change == Change::reset ? "reset" : "new recovery key");
        startVault();
        keepAChange();
        const std::shared_ptr<VaultSessionKey> retiredKey = keyOfTheVault("correct horse");
        std::optional<std::pair<bool, std::optional<std::string>>> result;
        const auto onResult = [&result](bool ok, std::optional<std::string> message) { result.emplace(ok, message); };
        switch (change) {
        case Change::rotation:
            unlockWithTheFolderHeld();
            model->session().rotateMasterPassword("correct horse", "rotated horse");
            ASSERT_TRUE(waitUntil([&] { return !model->session().isRotatingMasterPassword(); }));
            m_password = "rotated horse";
            break;
        case Change::reset:
            model->session().recoverVaultWithRecoveryKey(recoveryKey, "reset horse", onResult);
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
            ASSERT_TRUE(result->first) << result->second.value_or("");
            m_password = "reset horse";
            break;
        case Change::newRecoveryKey:
            unlockWithTheFolderHeld();
            model->session().regenerateRecoveryKey("correct horse", onResult);
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
            ASSERT_TRUE(result->first) << result->second.value_or("");
            break;
        }
        settleBackground();
        ASSERT_TRUE(model->session().isUnlocked());
        // Where the change is: in the vault, under the password it has now; said as saved now.
        EXPECT_NE(findIn(vaultAt(vault()), "Kept"), nullptr);
        EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
        EXPECT_NE(notice().find("Saved now: your changes to “Kept”"), std::string::npos) << notice();
        if (change != Change::newRecoveryKey) {
            EXPECT_EQ(recordsOpeningWith(retiredKey), 0U);
            EXPECT_THROW(static_cast<void>(store->loadVault(vault(), "correct horse")), VaultCryptoError);
        }
        // The session goes on under the key the vault has now: its next save is written.
        model->items().upsertItem(item(VaultItemKind::login, "Saved after"));
        settleBackground();
        EXPECT_NE(findIn(vaultAt(vault()), "Saved after"), nullptr);
        model->session().lockVault(std::nullopt);
        settleBackground();
    }
}

// The process ends at each point of a new master password's run (its take-in of what was kept, each of its
// writes): the next start finds the change in the vault or kept under the key that opens the vault then, and never
// under the one the rotation retired.
TEST_F(KeloStudioKeptChangeTest, TheProcessEndedAnywhereInARotationLeavesTheKeptChangeUnderTheVaultsKey)
{
    struct Point {
        const char* name;
        std::optional<VaultRecoveryCommit::Step> commit;
        std::optional<VaultFile::Point> takeIn;
    };
    using Commit = VaultRecoveryCommit::Step;
    const std::vector<Point> points = {
        {"taking in: before the merge writes", std::nullopt, VaultFile::Point::write},
        {"taking in: written, not crossed off", std::nullopt, VaultFile::Point::remember},
        {"before the pending key", Commit::beforeWritingPendingKey, std::nullopt},
        {"before the vault is replaced", Commit::beforeReplacingVault, std::nullopt},
        {"before the keyslot is replaced", Commit::beforeReplacingKeyslot, std::nullopt},
        {"before the pending key is settled", Commit::beforeSettlingPendingKey, std::nullopt},
        {"after the commit", Commit::afterCommit, std::nullopt},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.name);
        // The files as they are at that point: what a process killed there leaves.
        std::atomic<bool> armed{false};
        std::unique_ptr<FolderSnapshot> atExit;
        std::unique_ptr<FolderSnapshot> stateAtExit;
        const fs::path stateFolder = VornPaths::stateHome();
        fs::create_directories(stateFolder);
        const auto endHere = [&] {
            if (armed.exchange(false)) {
                atExit = std::make_unique<FolderSnapshot>(vaultFolder);
                stateAtExit = std::make_unique<FolderSnapshot>(stateFolder);
            }
        };
        passwordChangeStep = [&, wanted = point.commit](VaultRecoveryCommit::Step step) {
            if (wanted && step == *wanted) {
                endHere();
            }
        };
        VaultFile::setStepHookForTesting([&, wanted = point.takeIn](const fs::path&, VaultFile::Step step,
                                                                    VaultFile::Point reached) {
            if (wanted && step == VaultFile::Step::merge && reached == *wanted) {
                endHere();
            }
        });
        startVault();
        keepAChange();
        const std::shared_ptr<VaultSessionKey> retiredKey = keyOfTheVault("correct horse");
        unlockWithTheFolderHeld();
        armed = true;
        model->session().rotateMasterPassword("correct horse", "rotated horse");
        ASSERT_TRUE(waitUntil([&] { return !model->session().isRotatingMasterPassword(); }));
        settleBackground();
        armed = false;
        VaultFile::setStepHookForTesting(nullptr);
        ASSERT_TRUE(atExit) << "the point was never reached";

        model.reset();
        atExit->restore();
        stateAtExit->restore();
        store = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports{systemClock(), systemRandom()});
        passwordChangeStep = {};
        makeModel();
        const bool rotated = [&] {
            try {
                static_cast<void>(store->loadVault(vault(), "rotated horse"));
                return true;
            } catch (const std::exception&) {
                return false;
            }
        }();
        // Nothing kept may open with a password the vault no longer has.
        if (rotated) {
            EXPECT_EQ(recordsOpeningWith(retiredKey), 0U);
        }
        m_password = rotated ? "rotated horse" : "correct horse";
        unlock(m_password);
        ASSERT_TRUE(model->session().isUnlocked()) << model->session().lockErrorMessage().value_or("");
        settleBackground();
        // Where the change is: in the vault.
        EXPECT_NE(findIn(vaultAt(vault()), "Kept"), nullptr);
        EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
        model->session().lockVault(std::nullopt);
        settleBackground();
        m_password = "correct horse";
    }
}

// A lock while a new master password is about to replace the vault file: the change it keeps is sealed under the key
// the file has at that moment, and the rotation, which had already taken in what was kept, takes it in too before the
// file is replaced. Nothing is left under the old key.
TEST_F(KeloStudioKeptChangeTest, ALockWhileTheRotationIsAboutToReplaceTheFileIsTakenInBeforeIt)
{
    startVault();
    const std::shared_ptr<VaultSessionKey> retiredKey = keyOfTheVault("correct horse");
    Gate goOn;
    std::atomic<int> times{0};
    passwordChangeStep = [&](VaultRecoveryCommit::Step step) {
        if (step == VaultRecoveryCommit::Step::beforeReplacingVault && times++ == 0) {
            goOn.wait();
        }
    };
    makeModel();
    unlock(m_password);
    // The rotation, held right before it replaces the file; a save behind it, then the lock.
    model->session().rotateMasterPassword("correct horse", "rotated horse");
    ASSERT_TRUE(waitUntil([&] { return goOn.waitingCount() > 0; }));
    model->items().upsertItem(item(VaultItemKind::login, "Meanwhile"));
    model->session().lockVault(std::string("idle timeout (5m)"));
    ASSERT_EQ(keptRecordsEverywhere().size(), 1U) << "kept before the lock waits";
    goOn.open();
    settleBackground();

    m_password = "rotated horse";
    EXPECT_NE(findIn(vaultAt(vault()), "Meanwhile"), nullptr);
    EXPECT_EQ(recordsOpeningWith(retiredKey), 0U);
    EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
    // Stopped once by the record kept meanwhile, then made again with it taken in.
    EXPECT_EQ(times.load(), 2);
}

// With the data folder's notes folder unusable (a file in its place), a change is kept in the state folder's, and the
// next start takes it in from there; with neither usable, it is said on the log.
TEST_F(KeloStudioKeptChangeTest, ANotesFolderThatCannotBeUsedSendsTheChangeToTheNextOne)
{
    startVault();
    const fs::path notes = KeloUnsavedDraftNotes::folderIn(vaultFolder);
    fs::remove_all(notes);
    VornTestFiles::writeBytes(notes, {'x'});
    keepAChange();
    ASSERT_EQ(keptRecordsEverywhere().size(), 1U);
    ASSERT_EQ(keptRecordsEverywhere().front().file.parent_path(), model->session().keptChanges()->folders().at(1));

    model.reset();
    makeModel();
    unlock(m_password);
    settleBackground();
    EXPECT_NE(findIn(vaultAt(vault()), "Kept"), nullptr);
    EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
    EXPECT_NE(notice().find("Saved now: your changes to “Kept”"), std::string::npos) << notice();

    // Neither folder takes it: the lock's write is waited for as before, and what happened is said.
    const fs::path fallback = model->session().keptChanges()->folders().at(1);
    fs::remove_all(fallback);
    VornTestFiles::writeBytes(fallback, {'x'});
    {
        FolderHold hold(vaultFolder);
        model->items().upsertItem(item(VaultItemKind::login, "Nowhere to keep"));
        model->session().lockVault(std::string("idle timeout (5m)"));
        EXPECT_FALSE(store->isFileWorkDone()) << "let go of a change kept nowhere";
        hold.release();
        settleBackground();
    }
    const std::vector<std::string> log = logMessages("vault");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.starts_with("A change not yet written could not be kept:");
    }));
    unlock(m_password);
    settleBackground();
    EXPECT_NE(findIn(vaultAt(vault()), "Nowhere to keep"), nullptr) << "written once the folder was let go";
    // And said where the user sees it, at the next unlock.
    const std::string told = model->context().toastMessage().value_or("");
    EXPECT_NE(told.find("VornKelo cannot keep a change"), std::string::npos) << told;
}

// A record that throws while it is taken in (here: memory runs out reading it) costs itself only: the record after
// it is taken in, the step's end runs (a save made afterwards reaches the disk), the user hears why, and the next try
// takes it in.
TEST_F(KeloStudioKeptChangeTest, ARecordThatThrowsHoldsNothingUp)
{
    startVault();
    keepAChange("Second kept");
    unlockWithTheFolderHeld();
    // The lock tries the first again, with the folder still held: two records now.
    FolderHold hold(vaultFolder);
    model->items().upsertItem(item(VaultItemKind::login, "Third kept"));
    model->session().lockVault(std::string("idle timeout (5m)"));
    ASSERT_TRUE(waitUntil([&] { return store->isFileWorkDone(); }, 10s));
    hold.release();
    settleBackground();
    ASSERT_EQ(keptRecordsEverywhere().size(), 2U);

    std::atomic<int> reads{0};
    VaultFile::setStepHookForTesting([&](const fs::path&, VaultFile::Step step, VaultFile::Point point) {
        if (step == VaultFile::Step::merge && point == VaultFile::Point::read && reads++ == 0) {
            throw std::bad_alloc();
        }
    });
    unlock(m_password);
    settleBackground();
    VaultFile::setStepHookForTesting(nullptr);
    EXPECT_EQ(keptRecordsEverywhere().size(), 1U) << "the second record was held up by the first";
    const std::string told = model->context().toastMessage().value_or("");
    EXPECT_NE(told.find("is not in the vault yet"), std::string::npos) << told;

    // The step ended: a save goes through, and with it the record left over.
    model->items().upsertItem(item(VaultItemKind::login, "After"));
    settleBackground();
    settleBackground();
    const VaultDocument onDisk = vaultAt(vault());
    EXPECT_NE(findIn(onDisk, "After"), nullptr);
    EXPECT_NE(findIn(onDisk, "Second kept"), nullptr);
    EXPECT_NE(findIn(onDisk, "Third kept"), nullptr);
    EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
}

// An edit made while the unlock takes in what was kept is saved once that is done, not dropped with the merge's
// outcome or by a lock that comes first.
TEST_F(KeloStudioKeptChangeTest, AnEditMadeWhileTheKeptChangeIsTakenInIsSaved)
{
    for (const bool lockFirst : {false, true}) {
        SCOPED_TRACE(lockFirst ? "locked before the take-in ends" : "the take-in ends");
        startVault();
        keepAChange();
        KeloFileOrder::StepPause pause(VaultFile::Step::merge, VaultFile::Point::write);
        unlock(m_password);
        ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
        model->items().upsertItem(item(VaultItemKind::login, "Edited meanwhile"));
        if (lockFirst) {
            model->session().lockVault(std::string("idle timeout (5m)"));
        }
        pause.release();
        settleBackground();
        settleBackground();
        const VaultDocument onDisk = vaultAt(vault());
        EXPECT_NE(findIn(onDisk, "Kept"), nullptr);
        EXPECT_NE(findIn(onDisk, "Edited meanwhile"), nullptr);
        if (model->session().isUnlocked()) {
            model->session().lockVault(std::nullopt);
            settleBackground();
        }
    }
}

// Fingerprint unlock enrolled while a new master password waits for the folder: enrolled in the file's order, after
// the rotation, with the password the vault has then; the retired one is never stored.
TEST_F(KeloStudioKeptChangeTest, AFingerprintEnrolmentWaitsForTheRotationAndNeverStoresTheRetiredPassword)
{
    startVault();
    FolderHold hold(vaultFolder);
    model->session().rotateMasterPassword("correct horse", "rotated horse");
    std::optional<std::pair<bool, std::optional<std::string>>> result;
    model->session().enrollTouchID("correct horse",
                                   [&](bool ok, std::optional<std::string> message) { result.emplace(ok, message); });
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    settleBackground();
    EXPECT_FALSE(result->first) << "stored a password the vault no longer has";
    const std::optional<VornSecureBuffer> stored = keychain->load(VaultBiometricUnlock::keychainService,
                                                                   VaultBiometricUnlock::biometricAccountKey(vault()));
    EXPECT_FALSE(stored.has_value() && stored->view() == "correct horse");
}

// Records kept under a password another program has since changed do not open with the current one: each is named
// as not saved, in one note for all of them (one write of the notes file, not one per record), and crossed off.
TEST_F(KeloStudioKeptChangeTest, RecordsThatNoLongerOpenAreNamedInOneNote)
{
    constexpr int recordCount = 30;
    startVault();
    const std::shared_ptr<VaultSessionKey> oldKey = keyOfTheVault("correct horse");
    const std::string identity = KeloUnsavedDraftNotes::vaultIdentity(model->items().document());
    const fs::path folder = model->session().keptChanges()->folders().front();
    for (int i = 0; i < recordCount; ++i) {
        VaultEditedDocument session;
        session.document = model->items().document();
        session.add(vaultTestItem(VaultItemKind::login, "Kept " + std::to_string(i), static_cast<std::uint8_t>(i + 1)));
        static_cast<void>(KeloUnwrittenChanges::keep(folder, identity, VaultKeptChanges::fileOf(vault()),
                                                     session.document, session.changes, *oldKey, systemRandom()));
    }
    model->session().lockVault(std::nullopt);
    settleBackground();
    otherInstanceRotates();

    const fs::path notes = KeloUnsavedDraftNotes::folderIn(vaultFolder);
    fs::create_directories(notes);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, notes.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    unlock(m_password);
    settleBackground();
    int notesWrites = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t got = ::read(watch, events, sizeof events); got > 0; got = ::read(watch, events, sizeof events)) {
        for (char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 &&
                std::string(event->name) == KeloUnsavedDraftNotes::fileName) {
                ++notesWrites;
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(notesWrites, 1);
    EXPECT_EQ(keptRecordsEverywhere().size(), 0U);
    EXPECT_NE(notice().find("sealed under the master password it had then"), std::string::npos) << notice();
}

// An unlock while another process holds the folder cannot take what was kept in: the user hears it once, in words
// that say what happened, and the log does not call it another program's change.
TEST_F(KeloStudioKeptChangeTest, AKeptChangeThatWaitsIsSaidOnceAndInItsOwnWords)
{
    startVault();
    keepAChange();
    std::vector<std::string> toasts;
    QObject::connect(&model->context(), &KeloStudioContext::toastMessageChanged, &model->context(), [&] {
        if (const std::optional<std::string>& message = model->context().toastMessage()) {
            toasts.push_back(*message);
        }
    });
    unlockWithTheFolderHeld();
    settleBackground();
    const long busy = std::count_if(toasts.begin(), toasts.end(), [](const std::string& toast) {
        return toast.find("Another VornKelo process is still writing") != std::string::npos;
    });
    EXPECT_EQ(busy, 1) << "said " << busy << " times";
    EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(), [](const std::string& toast) {
        return toast.starts_with("A change kept from the last lock is not in the vault yet.");
    }));

    // Taken in at the next save, once the folder is free; logged as what it is.
    model->items().upsertItem(item(VaultItemKind::login, "Next save"));
    settleBackground();
    settleBackground();
    EXPECT_NE(findIn(vaultAt(vault()), "Kept"), nullptr);
    const std::vector<std::string> log = logMessages("vault");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line == "Wrote the changes kept from an earlier lock into the vault (1 items)";
    }));
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("another program changed") != std::string::npos;
    }));
}

// What was kept is taken in as a step of the vault file's work, never on the window's thread: the unlock returns
// while the take-in is held at its read, the step runs in the file's order, and an edit meanwhile is saved after it.
TEST_F(KeloStudioKeptChangeTest, TheTakeInIsAStepOfTheFilesWorkNotOfTheWindowsThread)
{
    startVault();
    keepAChange();
    const std::thread::id window = std::this_thread::get_id();
    std::atomic<bool> onWindowThread{false};
    std::atomic<bool> reached{false};
    Gate goOn;
    VaultFile::setStepHookForTesting([&](const fs::path&, VaultFile::Step step, VaultFile::Point point) {
        if (step != VaultFile::Step::merge || point != VaultFile::Point::read) {
            return;
        }
        if (std::this_thread::get_id() == window) {
            onWindowThread = true; // held here, the window would never come back: noted, not held
            return;
        }
        if (!reached.exchange(true)) {
            goOn.wait();
        }
    });
    unlock(m_password);
    ASSERT_TRUE(model->session().isUnlocked());
    ASSERT_TRUE(waitUntil([&] { return reached.load() || onWindowThread.load(); }, 10s)) << "nothing was taken in";
    EXPECT_FALSE(onWindowThread.load()) << "taken in on the window's thread";
    // Held as a step of the vault file's work: the file's order is not idle while it is.
    EXPECT_FALSE(store->isFileWorkDone()) << "taken in outside the file's order";
    // An edit meanwhile waits for its outcome, and is saved after it.
    model->items().upsertItem(item(VaultItemKind::login, "Saved meanwhile"));
    goOn.open();
    settleBackground();
    settleBackground();
    VaultFile::setStepHookForTesting(nullptr);
    const VaultDocument onDisk = vaultAt(vault());
    EXPECT_NE(findIn(onDisk, "Kept"), nullptr);
    EXPECT_NE(findIn(onDisk, "Saved meanwhile"), nullptr);
}
