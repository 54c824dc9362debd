#include "KeloStudioFileOrderFixture.h"
#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* changedText = "default.vornvault was changed by another program since it was opened";

// Another instance of the program over the same vault file, with its own store.
class KeloStudioVaultChangedOnDiskTest : public KeloStudioCreatedVaultFixture {
protected:
    void SetUp() override
    {
        KeloStudioCreatedVaultFixture::SetUp();
        flushSaves();
        other = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports{systemClock(), systemRandom()});
    }

    [[nodiscard]] fs::path vault() const { return model->vaultFiles().activeVaultURL(); }

    // The other instance opens the file, adds an item and saves.
    void otherInstanceAdds(const std::string& title, const std::string& password = "correct horse")
    {
        VaultCryptoEngine::DocumentOpenResult opened = other->loadVaultWithSessionKey(vault(), password);
        opened.document.items.push_back(item(VaultItemKind::login, title));
        other->saveVault(opened.document, *opened.sessionKey, vault());
        opened.sessionKey->zeroize();
    }

    void otherInstanceRotates()
    {
        const VaultBiometricUnlock biometric(*keychain, *presence);
        static_cast<void>(VaultMasterPasswordRotation(*other, biometric)
                              .rotateMasterPasswordAndRecoveryKey(vault(), "correct horse", "new horse", false));
    }

    [[nodiscard]] static bool holds(const VaultDocument& document, const std::string& title)
    {
        return std::any_of(document.items.begin(), document.items.end(),
                           [&](const VaultItem& entry) { return entry.title == title; });
    }

    [[nodiscard]] bool shows(const std::string& title) const { return holds(model->items().document(), title); }

    // The user's edit, refused because the file changed: waits until the view model asks what to do. With
    // `diskFull`, the merge that follows the refusal at once cannot write, so the change stays held.
    void editIntoAConflict(const std::string& title, bool diskFull = false)
    {
        if (diskFull) {
            VornPrivateFile::detail::setFileWriteForTesting([](int, const void*, std::size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            });
        }
        model->items().upsertItem(item(VaultItemKind::login, title));
        const bool asked = waitUntil([&] { return model->session().diskChanges().vaultConflict().has_value(); });
        VornPrivateFile::detail::setFileWriteForTesting(nullptr);
        ASSERT_TRUE(asked);
    }

    [[nodiscard]] static long count(const VaultDocument& document, const std::string& title)
    {
        return std::count_if(document.items.begin(), document.items.end(),
                             [&](const VaultItem& entry) { return entry.title == title; });
    }

    [[nodiscard]] long mergesLogged() const
    {
        const std::vector<std::string> lines = logMessages("vault");
        return std::count(lines.begin(), lines.end(),
                          std::string("Merged the session's changes into the vault file another program changed"));
    }

    [[nodiscard]] std::vector<std::string> vaultFolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(vault().parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<VaultStore> other;
};

} // namespace

// The other instance saved first: the studio's save is refused and the change merged onto the file at once, with
// no look at the disk (the test's timers fire only when told) and no question: both are shown and written, the
// toast says what was merged, and later saves go on top of it.
TEST_F(KeloStudioVaultChangedOnDiskTest, ARefusedSaveIsMergedAtOnceKeepingTheOtherProgramsItem)
{
    otherInstanceAdds("From the other instance");
    model->items().upsertItem(item(VaultItemKind::login, "Mine"));
    ASSERT_TRUE(waitUntil([&] {
        return !model->session().diskChanges().holdsUnsavedChange() && shows("From the other instance");
    }));
    EXPECT_TRUE(shows("Mine"));
    EXPECT_FALSE(model->session().diskChanges().vaultConflict().has_value());
    EXPECT_EQ(model->context().toastMessage(),
              "default.vornvault was changed by another program; your unsaved change was merged into it.");
    EXPECT_FALSE(model->context().toastIsError());
    flushSaves();
    const VaultDocument onDisk = readVaultFile();
    EXPECT_EQ(count(onDisk, "From the other instance"), 1);
    EXPECT_EQ(count(onDisk, "Mine"), 1);

    model->items().upsertItem(item(VaultItemKind::login, "Mine again"));
    flushSaves();
    EXPECT_TRUE(holds(readVaultFile(), "Mine again"));
    EXPECT_TRUE(holds(readVaultFile(), "From the other instance"));
    EXPECT_FALSE(model->session().diskChanges().holdsUnsavedChange());
}

// The user edits again while the merge that follows the refusal runs, and the look at the disk comes round
// meanwhile: the one merge runs again onto what it wrote, both edits end in the vault with the other program's
// item, once each, and the toast counts both; no second merge, no copy.
TEST_F(KeloStudioVaultChangedOnDiskTest, AnEditWhileTheRefusedSaveIsMergedIsMergedByTheSameMerge)
{
    otherInstanceAdds("From the other instance");
    {
        KeloFileOrder::StepPause pause(VaultFile::Step::merge, VaultFile::Point::write);
        model->items().upsertItem(item(VaultItemKind::login, "Mine"));
        ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
        model->items().upsertItem(item(VaultItemKind::login, "Mine too"));
        timers->fire(KeloStudioDiskChanges::diskCheckInterval);
        QCoreApplication::processEvents();
        pause.release();
        ASSERT_TRUE(waitUntil([&] {
            return !model->session().diskChanges().holdsUnsavedChange() && shows("From the other instance");
        }));
    }
    flushSaves();
    model->context().waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(count(model->items().document(), "Mine"), 1);
    EXPECT_EQ(count(model->items().document(), "Mine too"), 1);
    const VaultDocument onDisk = readVaultFile();
    EXPECT_EQ(count(onDisk, "From the other instance"), 1);
    EXPECT_EQ(count(onDisk, "Mine"), 1);
    EXPECT_EQ(count(onDisk, "Mine too"), 1);
    EXPECT_EQ(model->context().toastMessage(),
              "default.vornvault was changed by another program; your 2 unsaved changes were merged into it.");
    EXPECT_EQ(mergesLogged(), 1);
    for (const std::string& name : vaultFolderNames()) {
        EXPECT_EQ(name.find("(my version)"), std::string::npos) << "no copy beside the vault: " << name;
    }
}

// A lock of each kind while the merge that follows a refused save runs: the lock's write waits for it and keeps
// what it wrote; the other program's item and the user's change are both in the vault, once each, and the next
// unlock says what was merged.
TEST_F(KeloStudioVaultChangedOnDiskTest, ALockWhileTheRefusedSaveIsMergedKeepsBothSides)
{
    for (const std::string event : {"idle lock", "sleep", "termination"}) {
        SCOPED_TRACE(event);
        if (!model->session().isUnlocked()) {
            unlock();
            ASSERT_TRUE(model->session().isUnlocked());
        }
        const std::string theirs = "From the other instance, before the " + event;
        const std::string mine = "Mine, before the " + event;
        otherInstanceAdds(theirs);
        {
            KeloFileOrder::StepPause pause(VaultFile::Step::merge, VaultFile::Point::remember);
            model->items().upsertItem(item(VaultItemKind::login, mine));
            ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
            // A lock that waits for the merge on this thread lets it go on once the session is closing.
            const auto release = QObject::connect(&model->session(), &KeloStudioSession::aboutToLock,
                                                  [&pause] { pause.release(); });
            if (event == "idle lock") {
                model->session().lockVault(std::string("idle timeout (5m)"));
            } else if (event == "sleep") {
                model->session().lockVaultBeforeSleep("system sleep");
            } else {
                model->prepareForTermination();
            }
            QObject::disconnect(release);
        }
        flushSaves();
        model->context().waitForBackgroundWork();
        QCoreApplication::processEvents();
        EXPECT_FALSE(model->session().isUnlocked());
        const VaultDocument onDisk = readVaultFile();
        EXPECT_EQ(count(onDisk, theirs), 1);
        EXPECT_EQ(count(onDisk, mine), 1);
        unlock();
        ASSERT_TRUE(model->session().isUnlocked());
        EXPECT_TRUE(shows(theirs));
        EXPECT_TRUE(shows(mine));
        EXPECT_NE(model->context().toastMessage().value_or("").find("merged into it"), std::string::npos)
            << model->context().toastMessage().value_or("");
    }
}

// A refused save whose merge cannot be written (the disk is full) stays on screen, held, and the user is told.
// "Reload from Disk" carries the edit onto the file as the other instance left it once the disk takes it: both are
// shown and written, and nothing waits unsaved any more.
TEST_F(KeloStudioVaultChangedOnDiskTest, ARefusedSaveTheDiskCannotTakeIsKeptAndReloadMergesItOntoTheFile)
{
    otherInstanceAdds("From the other instance");
    const Bytes theirs = VornTestFiles::readBytes(vault());
    editIntoAConflict("Mine", true);

    EXPECT_TRUE(model->context().toastIsError());
    EXPECT_EQ(model->session().diskChanges().vaultConflict()->message, changedText);
    EXPECT_TRUE(model->session().diskChanges().vaultConflict()->canKeepCopy);
    EXPECT_TRUE(model->session().diskChanges().holdsUnsavedChange());
    EXPECT_TRUE(shows("Mine")) << "the change stays in memory";
    EXPECT_EQ(VornTestFiles::readBytes(vault()), theirs);

    model->session().diskChanges().reloadVaultFromDisk();
    ASSERT_TRUE(waitUntil([&] { return shows("From the other instance"); }));
    EXPECT_TRUE(shows("Mine")) << "carried onto the file, not dropped";
    EXPECT_FALSE(model->session().diskChanges().vaultConflict().has_value());
    EXPECT_FALSE(model->session().diskChanges().holdsUnsavedChange());
    EXPECT_EQ(model->context().toastMessage(),
              "default.vornvault was changed by another program; your unsaved change was merged into it.");
    flushSaves();
    const VaultDocument onDisk = readVaultFile();
    EXPECT_TRUE(holds(onDisk, "From the other instance"));
    EXPECT_TRUE(holds(onDisk, "Mine"));

    // Saved on top of it from then on.
    model->items().upsertItem(item(VaultItemKind::login, "Mine again"));
    flushSaves();
    EXPECT_TRUE(holds(readVaultFile(), "Mine again"));
    EXPECT_FALSE(model->session().diskChanges().holdsUnsavedChange());
}

// Keeping a copy writes the studio's version to a plain new name beside the vault, never over a file that is
// there, and leaves the vault as the other instance wrote it; the studio then shows the vault as it is.
TEST_F(KeloStudioVaultChangedOnDiskTest, KeepingACopyWritesANewFileAndLeavesTheVaultAlone)
{
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    const fs::path occupied = vault().parent_path() / "default (benim sürümüm).vornvault";
    VornTestFiles::writeText(occupied, "someone else's file");
    otherInstanceAdds("From the other instance");
    const Bytes theirs = VornTestFiles::readBytes(vault());
    editIntoAConflict("Mine", true);
    EXPECT_EQ(model->session().diskChanges().vaultConflict()->message,
              "default.vornvault, açıldıktan sonra başka bir program tarafından değiştirildi");

    model->session().diskChanges().keepVersionAsCopy();
    ASSERT_TRUE(waitUntil([&] { return !model->session().diskChanges().vaultConflict().has_value(); }));
    const fs::path copy = vault().parent_path() / "default (benim sürümüm) 2.vornvault";
    EXPECT_EQ(model->context().toastMessage(),
              "Sizin sürümünüz default (benim sürümüm) 2.vornvault olarak kaydedildi. default.vornvault artık diskteki "
              "hâlini gösteriyor.");
    EXPECT_EQ(VornTestFiles::readBytes(vault()), theirs);
    EXPECT_EQ(VornTestFiles::readText(occupied), "someone else's file");
    const VaultDocument kept = store->loadVault(copy, "correct horse");
    EXPECT_TRUE(holds(kept, "Mine"));
    EXPECT_FALSE(holds(kept, "From the other instance"));
    EXPECT_TRUE(shows("From the other instance"));
    EXPECT_FALSE(shows("Mine"));
    EXPECT_EQ(VornTestFiles::readBytes(vault()), theirs);
}

// The other instance changed the master password: nothing is ever sealed under the retired one. No copy is
// offered, keeping one writes nothing, and reloading locks with the reason on the lock screen; the current
// password then opens the vault.
TEST_F(KeloStudioVaultChangedOnDiskTest, APasswordChangedElsewhereOffersNoCopyAndAsksForTheCurrentPassword)
{
    otherInstanceRotates();
    const Bytes theirs = VornTestFiles::readBytes(vault());
    const std::vector<std::string> namesBefore = vaultFolderNames();
    editIntoAConflict("Mine");
    EXPECT_FALSE(model->session().diskChanges().vaultConflict()->canKeepCopy);
    // Nothing merged: the file waits for its current password.
    EXPECT_TRUE(model->session().diskChanges().holdsUnsavedChange());
    EXPECT_EQ(VornTestFiles::readBytes(vault()), theirs);
    EXPECT_EQ(model->context().toastMessage().value_or("").find("merged"), std::string::npos);

    model->session().diskChanges().keepVersionAsCopy();
    flushSaves();
    model->context().waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(vaultFolderNames(), namesBefore);

    // Reloading, which the user asked for, asks for the current password: the change is never locked away.
    model->session().diskChanges().reloadVaultFromDisk();
    EXPECT_TRUE(model->session().isUnlocked());
    ASSERT_TRUE(model->session().diskChanges().vaultConflict().has_value());
    EXPECT_FALSE(model->session().diskChanges().vaultConflict()->canKeepCopy);
    EXPECT_TRUE(shows("Mine"));
    EXPECT_EQ(VornTestFiles::readBytes(vault()), theirs);
    for (const std::string& name : vaultFolderNames()) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(static_cast<void>(store->loadVault(vault().parent_path() / name, "correct horse")));
    }
    model->session().mergeWithPassword("new horse");
    ASSERT_TRUE(waitUntil([&] { return !model->session().diskChanges().holdsUnsavedChange(); }));
    flushSaves();
    EXPECT_TRUE(holds(readVaultFile("new horse"), "Mine"));
}

// The current password given while the merge that follows the refusal is still finding out that the file needs
// it (as a lock's question may ask for it first): the answer is not dropped, and the change is merged under it.
TEST_F(KeloStudioVaultChangedOnDiskTest, APasswordGivenWhileTheRefusedSaveIsMergedIsUsedOnceItIsNeeded)
{
    otherInstanceRotates();
    otherInstanceAdds("From the other instance", "new horse");
    {
        KeloFileOrder::StepPause pause(VaultFile::Step::merge, VaultFile::Point::start);
        model->items().upsertItem(item(VaultItemKind::login, "Mine"));
        ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
        model->session().mergeWithPassword("new horse");
        pause.release();
        ASSERT_TRUE(waitUntil([&] { return !model->session().diskChanges().holdsUnsavedChange(); }));
    }
    flushSaves();
    EXPECT_TRUE(model->session().isUnlocked());
    EXPECT_FALSE(model->session().diskChanges().vaultConflict().has_value());
    const VaultDocument onDisk = readVaultFile("new horse");
    EXPECT_TRUE(holds(onDisk, "Mine"));
    EXPECT_TRUE(holds(onDisk, "From the other instance"));
}

// "Keep My Version as a Copy" chosen while the file could still take it, but given another password elsewhere
// before the copy is written: nothing is written, the vault stays open and the change is asked about with the
// file's current password; given, the change is merged under it.
TEST_F(KeloStudioVaultChangedOnDiskTest, AKeptCopyMeetingAPasswordChangedMeanwhileAsksInsteadOfLocking)
{
    otherInstanceAdds("From the other instance");
    editIntoAConflict("Mine", true);
    ASSERT_TRUE(model->session().diskChanges().vaultConflict()->canKeepCopy);
    otherInstanceRotates();
    const std::vector<std::string> namesBefore = vaultFolderNames();
    // As the sheet's button does: the copy is asked for, then the sheet closes.
    model->session().diskChanges().keepVersionAsCopy();
    model->session().diskChanges().dismissVaultConflict();
    ASSERT_TRUE(waitUntil([&] {
        const auto& conflict = model->session().diskChanges().vaultConflict();
        return conflict.has_value() && !conflict->canKeepCopy;
    }));
    EXPECT_TRUE(model->session().isUnlocked());
    EXPECT_TRUE(shows("Mine"));
    EXPECT_EQ(vaultFolderNames(), namesBefore);
    model->session().mergeWithPassword("new horse");
    ASSERT_TRUE(waitUntil([&] { return !model->session().diskChanges().holdsUnsavedChange(); }));
    flushSaves();
    const VaultDocument onDisk = readVaultFile("new horse");
    EXPECT_TRUE(holds(onDisk, "Mine"));
    EXPECT_TRUE(holds(onDisk, "From the other instance"));
}

// "Keep My Version as a Copy" asked for while the look's merge is carrying the held change onto the file: the merge
// says where the change went, and no copy of a change already in the vault is written beside it.
TEST_F(KeloStudioVaultChangedOnDiskTest, ACopyAskedForWhileAMergeCarriesTheChangeWritesNone)
{
    otherInstanceAdds("From the other instance");
    editIntoAConflict("Mine", true);
    ASSERT_TRUE(model->session().diskChanges().vaultConflict()->canKeepCopy);
    {
        KeloFileOrder::StepPause pause(VaultFile::Step::merge, VaultFile::Point::start);
        timers->fire(KeloStudioDiskChanges::diskCheckInterval);
        ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
        model->session().diskChanges().keepVersionAsCopy();
        pause.release();
        ASSERT_TRUE(waitUntil([&] { return !model->session().diskChanges().holdsUnsavedChange(); }));
    }
    flushSaves();
    model->context().waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->session().isUnlocked());
    EXPECT_TRUE(shows("Mine"));
    EXPECT_TRUE(shows("From the other instance"));
    for (const std::string& name : vaultFolderNames()) {
        EXPECT_EQ(name.find("(my version)"), std::string::npos) << name;
    }
    EXPECT_EQ(model->context().toastMessage(),
              "default.vornvault was changed by another program; your unsaved change was merged into it.");
}

// While nothing waits unsaved, a change on disk is taken in at the next look: another instance's edit is shown,
// a file the password no longer opens locks the session with the reason, a file only touched changes nothing.
TEST_F(KeloStudioVaultChangedOnDiskTest, AChangeOnDiskIsTakenInWhileNothingWaitsUnsaved)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> expect;
    };
    const std::vector<Case> cases = {
        {"another instance's edit", [&] { otherInstanceAdds("From the other instance"); },
         [&] {
             ASSERT_TRUE(waitUntil([&] { return shows("From the other instance"); }));
             EXPECT_TRUE(model->session().isUnlocked());
             EXPECT_EQ(model->context().toastMessage(),
                       "default.vornvault was changed by another program and has been reloaded.");
             // Saved on top of it from then on.
             model->items().upsertItem(item(VaultItemKind::login, "Mine"));
             flushSaves();
             EXPECT_TRUE(holds(readVaultFile(), "From the other instance"));
             EXPECT_TRUE(holds(readVaultFile(), "Mine"));
         }},
        {"a rotation elsewhere", [&] { otherInstanceRotates(); },
         [&] {
             ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocked(); }));
             EXPECT_EQ(model->session().lockErrorMessage().value_or(""),
                       std::string(changedText) + ". Its master password has changed: unlock it with the current one.");
         }},
        {"touched only", [&] { fs::last_write_time(vault(), fs::file_time_type::clock::now()); },
         [&] {
             model->context().waitForBackgroundWork();
             QCoreApplication::processEvents();
             EXPECT_TRUE(model->session().isUnlocked());
             EXPECT_FALSE(model->session().diskChanges().vaultConflict().has_value());
             EXPECT_NE(model->context().toastMessage().value_or(""),
                       "default.vornvault was changed by another program and has been reloaded.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!model->session().isUnlocked()) {
            fs::remove_all(vaultFolder);
            fs::create_directories(vaultFolder);
            makeModel();
            createVault();
            flushSaves();
        }
        model->context().setToastMessage(std::nullopt);
        c.change();
        timers->fire(KeloStudioDiskChanges::diskCheckInterval);
        c.expect();
    }
}

// "Decide Later" on the question for a file given another password elsewhere stands while the file stays as it
// was: the periodic look does not put it again. Another write of the file puts it at the next look; a save asks
// again at once.
TEST_F(KeloStudioVaultChangedOnDiskTest, DecideLaterStandsUntilTheFileChangesAgainOrASaveAsks)
{
    otherInstanceRotates();
    editIntoAConflict("Mine");
    const auto asked = [&] {
        const std::optional<KeloStudioDiskChanges::VaultConflict>& conflict =
            model->session().diskChanges().vaultConflict();
        return conflict.has_value() && !conflict->canKeepCopy;
    };
    const auto lookAtTheDisk = [&] {
        timers->fire(KeloStudioDiskChanges::diskCheckInterval);
        for (int round = 0; round < 2; ++round) {
            model->context().waitForBackgroundWork();
            QCoreApplication::processEvents();
        }
    };
    ASSERT_TRUE(asked());

    model->session().diskChanges().dismissVaultConflict();
    for (int look = 0; look < 3; ++look) {
        lookAtTheDisk();
        EXPECT_FALSE(asked()) << "look " << look;
    }
    EXPECT_TRUE(model->session().diskChanges().holdsUnsavedChange());
    EXPECT_TRUE(model->session().isUnlocked());

    // The other instance writes the file again: asked at the next look.
    otherInstanceAdds("Theirs", "new horse");
    lookAtTheDisk();
    EXPECT_TRUE(asked());

    // Later again, then the user's own save: asked at once, as the save cannot reach the file.
    model->session().diskChanges().dismissVaultConflict();
    lookAtTheDisk();
    EXPECT_FALSE(asked());
    model->items().upsertItem(item(VaultItemKind::login, "Mine again"));
    flushSaves();
    EXPECT_TRUE(waitUntil(asked));
    EXPECT_TRUE(shows("Mine"));
    EXPECT_TRUE(shows("Mine again"));
}
