/*
 * Runs the session view model against real vault files and checks how unlocking, locking, saving,
 * password rotation and recovery keys behave when they overlap. Workers do the slow part and their
 * results arrive as events on the test's thread, so tests wait for a published value, a callback
 * or a wiped key. The hooks opener, passwordChangeStep and folderWait are set before makeModel,
 * and a Gate inside a hook stops a worker at a chosen step. Results are judged mostly on disk:
 * which password opens the file, and which recovery key resets a copy of it.
 */
#include "KeloStudioViewModelFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "KeloStudioPublishing.h"

namespace {

using namespace std::chrono_literals;

// Another process's writer stopped in the middle of a write in a folder: it holds the folder's lock until
// released, and at the latest after a few seconds, so a window that blocks on it cannot hang the test for ever.
class FolderLockHolder {
public:
    // The lock is taken before the constructor returns, so a caller that sees held as true knows
    // the folder is already busy.
    explicit FolderLockHolder(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Without LOCK_NB this waits for any current holder. A failed open or lock leaves held
        // false, which the test asserts on before it relies on the wait.
        held = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
        // This thread owns the closing of the descriptor, and closing it is what drops the lock.
        m_releaser = std::thread([this] {
            std::unique_lock lock(m_mutex);
            // The predicate covers a release that comes before this wait begins and filters
            // spurious wake-ups; without one, the wait ends after three seconds.
            m_changed.wait_for(lock, std::chrono::seconds(3), [this] { return m_releaseNow; });
            ::close(m_fd);
        });
    }
    FolderLockHolder(const FolderLockHolder&) = delete;
    FolderLockHolder& operator=(const FolderLockHolder&) = delete;
    // Joining here is required, since destroying a joinable std::thread ends the program.
    ~FolderLockHolder() { release(); }

    // Can be called repeatedly: after the first call the thread is no longer joinable and nothing
    // more happens. Once it returns, the descriptor is closed and the folder is free.
    void release()
    {
        {
            // Setting the flag under the mutex keeps the notification from falling between the
            // waiter's check of the flag and its going to sleep.
            std::lock_guard lock(m_mutex);
            m_releaseNow = true;
        }
        m_changed.notify_all();
        if (m_releaser.joinable()) {
            m_releaser.join();
        }
    }

    // Written once, before the releasing thread starts, and not cleared on release: it says that
    // the lock was obtained, not that it is still held.
    bool held = false;

private:
    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_releaseNow = false;
    std::thread m_releaser;
};

class KeloStudioSessionTest : public KeloStudioViewModelFixture {
protected:
    // Builds an item without adding it to the vault; the caller passes it to upsertItem. Its times
    // come from the fixture's clock, the same one the tests advance to age the trash.
    VaultItem makeLogin(const std::string& title, const std::string& password = "pw-1")
    {
        VaultItem item = VaultItem::makeNew(VaultItemKind::login, title, SecretEnvironment::personal, *clock,
                                            systemRandom());
        item.password = password;
        return item;
    }

    // Decrypts the file as it is on disk now, so queued saves have to be flushed first. A password
    // that does not open the file throws VaultCryptoError instead of giving false.
    bool fileHasItem(const std::string& password, const std::string& title)
    {
        const VaultDocument onDisk = readVaultFile(password);
        return std::any_of(onDisk.items.begin(), onDisk.items.end(),
                           [&](const VaultItem& item) { return item.title == title; });
    }

    // Whether the recovery key resets the vault as it lies now (tried on a copy of its files).
    bool keyResetsVaultCopy(const std::string& recoveryKey)
    {
        // Works on a copy because a successful reset changes the password and the recovery key,
        // which would spoil the vault for the rest of the test.
        const std::filesystem::path vault = model->vaultFiles().activeVaultURL();
        const std::filesystem::path copy = root() / "reset-copy";
        // The folder is shared by all calls, so it is emptied first; a keyslot or pending file
        // from an earlier try could otherwise decide the result.
        std::filesystem::remove_all(copy);
        std::filesystem::create_directories(copy);
        // The keyslot and the pending key lie beside the vault under names derived from its path,
        // so all three are copied with their file names kept.
        for (const std::filesystem::path& file : {vault, VaultRecoveryKeyslot::recoveryKeyslotURL(vault),
                                                  VaultPendingRecoveryKey::pendingURL(vault)}) {
            // Either companion file may be absent, for example the pending one after the key was
            // confirmed, and copying a missing file would throw.
            if (std::filesystem::is_regular_file(file)) {
                std::filesystem::copy_file(file, copy / file.filename());
            }
        }
        const VaultBiometricUnlock biometric(*keychain, *presence);
        try {
            static_cast<void>(VaultMasterPasswordRotation(*store, biometric)
                                  .recoverVaultAndResetMasterPassword(copy / vault.filename(), recoveryKey, "reset", true));
            return true;
        } catch (const std::exception&) {
            // Every failure counts as no, whatever its cause: false says that the reset did not go
            // through, not why.
            return false;
        }
    }

    // "I Saved It", its worker done and its outcome taken in.
    static void confirmKeySaved(KeloStudioViewModel& vm)
    {
        // The order matters: the worker has to finish before its result can be queued, and the
        // queued result has to be processed before the key, the toast or the pending file is
        // checked.
        vm.session().confirmRecoveryKeySaved();
        vm.context().waitForBackgroundWork();
        QCoreApplication::processEvents();
    }

    // Makes every unlock wait at the gate, remembering the keys it hands out.
    void slowDownUnlocks(Gate& gate, std::vector<std::shared_ptr<VaultSessionKey>>& keys, std::mutex& keysMutex)
    {
        // The lambda keeps references to the caller's gate, list and mutex, so these have to
        // outlive any unlock. Creating a vault does not pass through here: the tests create one
        // while the gate is still closed.
        opener = [&gate, &keys, &keysMutex](const VaultStore& vaultStore, const std::filesystem::path& vault,
                                            std::string_view password) {
            // The wait comes before the file is read, so a lock or a switch made meanwhile happens
            // before anything has been decrypted.
            gate.wait();
            auto opened = vaultStore.loadVaultWithSessionKey(vault, password);
            // Runs on a worker while the test reads the list from its own thread, so both sides
            // take this mutex.
            std::lock_guard lock(keysMutex);
            // The extra reference lets a test see that the key was wiped even after the session
            // has dropped the result.
            keys.push_back(opened.sessionKey);
            return opened;
        };
    }
};

TEST_F(KeloStudioSessionTest, EachFieldPublishesFromTheSessionPart)
{
    KeloStudioViewModel& vm = makeModel();
    using Case = PublishedFieldCase<KeloStudioSession>;
    // Each case ties one field to its signal, a setter and a check of the new value, so a setter
    // wired to the wrong signal is reported under the field's name.
    expectEachFieldPublishes<KeloStudioSession>(
        vm.session(),
        {Case{"isUnlocked", &KeloStudioSession::isUnlockedChanged, [](KeloStudioSession& s) { s.setIsUnlocked(true); },
              [](const KeloStudioSession& s) { return s.isUnlocked(); }},
         Case{"isUnlocking", &KeloStudioSession::isUnlockingChanged,
              [](KeloStudioSession& s) { s.setIsUnlocking(true); },
              [](const KeloStudioSession& s) { return s.isUnlocking(); }},
         Case{"lockErrorMessage", &KeloStudioSession::lockErrorMessageChanged,
              [](KeloStudioSession& s) { s.setLockErrorMessage("Wrong"); },
              [](const KeloStudioSession& s) { return s.lockErrorMessage() == "Wrong"; }},
         Case{"generatedRecoveryKey", &KeloStudioSession::generatedRecoveryKeyChanged,
              [](KeloStudioSession& s) { s.setGeneratedRecoveryKey(VornSecureBuffer("VORN-KEY")); },
              [](const KeloStudioSession& s) { return s.generatedRecoveryKey().has_value(); }},
         Case{"demoPasswordBanner", &KeloStudioSession::demoPasswordBannerChanged,
              [](KeloStudioSession& s) { s.setDemoPasswordBanner("hint"); },
              [](const KeloStudioSession& s) { return s.demoPasswordBanner() == "hint"; }},
         Case{"showRotatePasswordSheet", &KeloStudioSession::showRotatePasswordSheetChanged,
              [](KeloStudioSession& s) { s.setShowRotatePasswordSheet(true); },
              [](const KeloStudioSession& s) { return s.showRotatePasswordSheet(); }}});
    using MethodCase = PublishedFieldCase<KeloStudioUnlockMethods>;
    // The unlock methods are an object of their own with their own signals, so they need a second
    // list with the object passed separately.
    expectEachFieldPublishes<KeloStudioUnlockMethods>(
        vm.session().unlockMethods(),
        {MethodCase{"hasRecoveryKeyslot", &KeloStudioUnlockMethods::hasRecoveryKeyslotChanged,
                    [](KeloStudioUnlockMethods& m) { m.setHasRecoveryKeyslot(true); },
                    [](const KeloStudioUnlockMethods& m) { return m.hasRecoveryKeyslot(); }},
         MethodCase{"touchIDAvailable", &KeloStudioUnlockMethods::touchIDAvailableChanged,
                    [](KeloStudioUnlockMethods& m) { m.setTouchIDAvailable(true); },
                    [](const KeloStudioUnlockMethods& m) { return m.touchIDAvailable(); }},
         MethodCase{"touchIDEnrolledForVault", &KeloStudioUnlockMethods::touchIDEnrolledForVaultChanged,
                    [](KeloStudioUnlockMethods& m) { m.setTouchIDEnrolledForVault(true); },
                    [](const KeloStudioUnlockMethods& m) { return m.touchIDEnrolledForVault(); }}});
}

TEST_F(KeloStudioSessionTest, UnlockAndLockSignalFromTheSessionAndTheRotationFlagFollowsTheRotation)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    // The spies are attached after createVault, so the signal from opening the new vault is not
    // counted: the lock makes one and the unlock makes two.
    QSignalSpy unlocked(&vm.session(), &KeloStudioSession::isUnlockedChanged);
    QSignalSpy rotating(&vm.session(), &KeloStudioSession::isRotatingMasterPasswordChanged);
    vm.session().lockVault(std::nullopt);
    EXPECT_EQ(unlocked.count(), 1);
    EXPECT_EQ(vm.session().currentSessionKey(), nullptr);
    unlock();
    ASSERT_TRUE(vm.session().isUnlocked());
    EXPECT_EQ(unlocked.count(), 2);

    vm.session().rotateMasterPassword("correct horse", "battery staple");
    // Checked without a wait, because the flag has to rise before rotateMasterPassword returns;
    // otherwise a second rotation could be started in between.
    EXPECT_TRUE(vm.session().isRotatingMasterPassword());
    ASSERT_TRUE(waitUntil([&] { return !vm.session().isRotatingMasterPassword(); }));
    // Once up and once down; a further signal would mean that the flag flickered during the
    // rotation.
    EXPECT_EQ(rotating.count(), 2);
    EXPECT_TRUE(vm.session().generatedRecoveryKey().has_value());
}

TEST_F(KeloStudioSessionTest, CreateUnlockEditSaveLockUnlockWithRealFiles)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    EXPECT_TRUE(vm.vaultFiles().vaultExists());
    EXPECT_TRUE(vm.session().unlockMethods().hasRecoveryKeyslot());
    EXPECT_TRUE(vm.session().generatedRecoveryKey().has_value());
    EXPECT_EQ(vm.context().toastMessage(), "Vault created & encrypted (AES-256-GCM)");
    EXPECT_EQ(vm.items().document().vaultName, "Test Vault");

    vm.items().upsertItem(makeLogin("GitHub"));
    // upsertItem only queues the write, so the file can be read only after the flush.
    flushSaves();
    EXPECT_TRUE(fileHasItem("correct horse", "GitHub"));

    // Holding a reference keeps the key object alive after the lock, so that its wiping can be
    // observed.
    const std::shared_ptr<VaultSessionKey> key = vm.session().currentSessionKey();
    ASSERT_NE(key, nullptr);
    vm.session().lockVault(std::string("toolbar button"));
    EXPECT_FALSE(vm.session().isUnlocked());
    EXPECT_EQ(vm.session().currentSessionKey(), nullptr);
    EXPECT_TRUE(vm.items().document().items.empty());
    EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
    // The session lets go of the key at once, but the wipe may come later, since writes already
    // queued still need the key.
    ASSERT_TRUE(waitUntil([&] { return key->isZeroized(); }));
    const auto security = logMessages("security");
    ASSERT_FALSE(security.empty());
    // The log lists the newest entry first, so front is the event that just happened.
    EXPECT_EQ(security.front(), "Vault locked (toolbar button)");

    unlock("wrong horse");
    EXPECT_FALSE(vm.session().isUnlocked());
    ASSERT_TRUE(vm.session().lockErrorMessage().has_value());
    // The lock screen shows the crypto error's own text in the user's language; a wrong password
    // has no special wording here.
    EXPECT_EQ(*vm.session().lockErrorMessage(),
              VaultCryptoError::authenticationFailed().description(vm.settingsAndLinks().language()));

    unlock("correct horse");
    ASSERT_TRUE(vm.session().isUnlocked());
    EXPECT_FALSE(vm.session().lockErrorMessage().has_value());
    ASSERT_EQ(vm.items().filteredItems().size(), 1u);
    EXPECT_EQ(vm.items().filteredItems()[0].title, "GitHub");
    // An unlock selects the first item of the list, so the detail view is not empty.
    EXPECT_EQ(vm.items().selectedItemID(), vm.items().filteredItems()[0].id);
    EXPECT_EQ(logMessages("vault").front(), "Vault unlocked (1 items)");
}

TEST_F(KeloStudioSessionTest, EmptyPasswordsStartNothing)
{
    KeloStudioViewModel& vm = makeModel();
    // Both refusals happen before any worker starts, so message and flag are checked without
    // waiting.
    vm.session().unlockVault("");
    EXPECT_EQ(vm.session().lockErrorMessage(), "Enter your master password.");
    EXPECT_FALSE(vm.session().isUnlocking());
    vm.session().createNewVault("x", "", false, std::nullopt);
    EXPECT_EQ(vm.session().lockErrorMessage(), "Master password cannot be empty.");
    EXPECT_FALSE(vm.session().isUnlocking());
    EXPECT_FALSE(std::filesystem::exists(vm.vaultFiles().activeVaultURL()));
}

TEST_F(KeloStudioSessionTest, CreateNeverReplacesWhatIsAlreadyThere)
{
    KeloStudioViewModel& vm = makeModel();
    const auto url = vm.vaultFiles().activeVaultURL();
    std::filesystem::create_directories(url.parent_path());

    // A file that appeared after the start-up probe, and a link pointing elsewhere.
    VornTestFiles::writeText(url, "precious");
    vm.session().createNewVault("New", "pw", false, std::nullopt);
    settle(vm);
    EXPECT_FALSE(vm.session().isUnlocked());
    ASSERT_TRUE(vm.session().lockErrorMessage().has_value());
    EXPECT_EQ(VornTestFiles::readText(url), "precious");
    // The refused creation also corrects the model's view, so the user is offered to unlock what
    // is there.
    EXPECT_TRUE(vm.vaultFiles().vaultExists());

    std::filesystem::remove(url);
    const auto target = root() / "elsewhere.vornvault";
    // The link's target does not exist, so a check that follows links reports nothing at this
    // path. Writing through the link would then create a vault somewhere the user never chose.
    std::filesystem::create_symlink(target, url);
    vm.session().createNewVault("New", "pw", false, std::nullopt);
    settle(vm);
    EXPECT_FALSE(vm.session().isUnlocked());
    // Neither side may change: no file appears at the target, and the link is not replaced by a
    // real vault.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_symlink(url));
}

TEST_F(KeloStudioSessionTest, VaultSwitchDuringASlowUnlockDropsTheResultAndWipesItsKey)
{
    Gate gate;
    std::vector<std::shared_ptr<VaultSessionKey>> keys;
    std::mutex keysMutex;
    slowDownUnlocks(gate, keys, keysMutex);
    KeloStudioViewModel& vm = makeModel();
    createVault();
    vm.session().lockVault(std::nullopt);

    vm.session().unlockVault("correct horse");
    // Without this wait the switch could come before the worker has started, and the test would no
    // longer cover a result that arrives late.
    ASSERT_TRUE(waitUntil([&] { return gate.waitingCount() == 1; }));
    const auto other = vaultFolder / "other.vornvault";
    vm.vaultFiles().switchVaultFile(other);
    gate.open();

    // The worker still opens the old vault successfully. Its key being wiped shows that the result
    // was dropped and not merely left unused in memory.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(keysMutex);
        return !keys.empty() && keys[0]->isZeroized();
    }));
    // Delivers anything still queued, so a late result that would open the vault shows up in the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm.session().isUnlocked());
    EXPECT_FALSE(vm.session().isUnlocking());
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), other);
    EXPECT_FALSE(vm.vaultFiles().vaultExists());
    EXPECT_TRUE(vm.items().document().items.empty());
    EXPECT_EQ(vm.session().currentSessionKey(), nullptr);
    // No vault there yet: not a recent one.
    EXPECT_EQ(vm.vaultFiles().recentVaultURLs(), std::vector<std::filesystem::path>{store->defaultVaultURL()});
}

TEST_F(KeloStudioSessionTest, LockDuringAPendingUnlockEndsLocked)
{
    Gate gate;
    std::vector<std::shared_ptr<VaultSessionKey>> keys;
    std::mutex keysMutex;
    slowDownUnlocks(gate, keys, keysMutex);
    KeloStudioViewModel& vm = makeModel();
    createVault();
    vm.session().lockVault(std::nullopt);

    vm.session().unlockVault("correct horse");
    ASSERT_TRUE(waitUntil([&] { return gate.waitingCount() == 1; }));
    // The vault is already locked here, so this call has nothing to close; its effect is to
    // withdraw the unlock still waiting at the gate.
    vm.session().lockVault(std::string("menu bar action"));
    // The flag falls at once although the worker is still blocked, so the lock screen is usable
    // again without waiting for it.
    EXPECT_FALSE(vm.session().isUnlocking());
    gate.open();
    // The abandoned worker runs to its end after the gate opens, and the key it produced has to be
    // wiped like any other.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(keysMutex);
        return !keys.empty() && keys[0]->isZeroized();
    }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm.session().isUnlocked());
}

TEST_F(KeloStudioSessionTest, AChangeFollowedAtOnceByALockReachesTheDisk)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    // No flush between the edits and the lock: the lock empties the document in memory, so the
    // pending write has to carry its own data and key.
    for (int i = 0; i < 5; ++i) {
        vm.items().upsertItem(makeLogin("Item " + std::to_string(i)));
    }
    vm.session().lockVault(std::nullopt);
    flushSaves();
    const VaultDocument onDisk = readVaultFile();
    EXPECT_EQ(onDisk.items.size(), 5u);
    EXPECT_TRUE(waitUntil([&] { return logMessages("vault").size() >= 1; }));
}

// An unlock takes the list's search index as the worker made it with the decoded items: nothing is folded on the
// GUI thread, and every entry still belongs to its item, also when the unlock purged old trash before the list.
TEST_F(KeloStudioSessionTest, UnlockTakesTheSearchIndexMadeWithTheDecodedItems)
{
    for (const bool withPurge : {false, true}) {
        SCOPED_TRACE(withPurge ? "old trash purged" : "nothing purged");
        KeloStudioViewModel& vm = makeModel();
        createVault();
        const VaultItem first = makeLogin("Alpha Kestrel");
        const VaultItem trashed = makeLogin("Beta Osprey");
        const VaultItem last = makeLogin("Gamma Heron");
        for (const VaultItem& item : {first, trashed, last})
            vm.items().upsertItem(item);
        // The trashed item sits between the other two. Purging it moves the last item one place
        // forward, so an index that still went by the old positions would return the wrong item
        // for "heron".
        if (withPurge) {
            vm.items().moveToTrash(trashed);
            // One day over the thirty-day limit, so the next unlock purges the item.
            clock->advance(std::chrono::hours(24 * 31));
        }
        vm.session().lockVault(std::nullopt);
        flushSaves();

        unlock();
        ASSERT_TRUE(vm.session().isUnlocked());
        const std::size_t stored = vm.items().document().items.size();
        EXPECT_EQ(stored, withPurge ? 2U : 3U);
        if (!withPurge) {
            // One fold per stored item, all made by the unlock's worker in a fresh index.
            EXPECT_EQ(vm.items().itemIndex().foldedItemCount(), static_cast<std::int64_t>(stored));
        }
        // Searching goes through the index taken from the worker, and comparing ids shows that the
        // entry belongs to the right item and not just that something matched.
        vm.items().setSearchQuery("heron");
        ASSERT_EQ(vm.items().filteredItems().size(), 1U);
        EXPECT_EQ(vm.items().filteredItems().front().id, last.id);
        vm.items().setSearchQuery("osprey");
        // The purged item must be gone from the index as well as from the document.
        EXPECT_EQ(vm.items().filteredItems().size(), withPurge ? 0U : 1U);
        vm.items().setSearchQuery("");
        vm.session().lockVault(std::nullopt);
        flushSaves();
        // The next round creates its vault at the same path, and creation refuses to replace an
        // existing file. The flush before this keeps a late save from bringing the file back.
        std::filesystem::remove(vm.vaultFiles().activeVaultURL());
    }
}

TEST_F(KeloStudioSessionTest, TrashOlderThanThirtyDaysIsPurgedAtUnlockAndSavedOnce)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    const VaultItem old = makeLogin("Old");
    const VaultItem recent = makeLogin("Recent");
    vm.items().upsertItem(old);
    vm.items().upsertItem(recent);
    vm.items().moveToTrash(old);
    // The ages at the unlock are traced from here: "Old" goes to the trash on day 0 and "Recent"
    // on day 2. On day 31 they are 31 and 29 days old, so one is over the limit and one is not.
    clock->advance(std::chrono::hours(24 * 2));
    vm.items().moveToTrash(recent);
    vm.session().lockVault(std::nullopt);
    flushSaves();

    clock->advance(std::chrono::hours(24 * 29));
    unlock();
    ASSERT_TRUE(vm.session().isUnlocked());
    EXPECT_EQ(vm.items().trashedCount(), 1);
    EXPECT_EQ(logMessages("trash").front(), "Auto-purged 1 trashed items older than 30 days");
    // The count is that of the file as it was opened, before the purge took one item away.
    EXPECT_EQ(logMessages("vault").front(), "Vault unlocked (2 items)");
    // The purge saves by itself: no edit was made after the unlock, yet the file has to hold one
    // item.
    flushSaves();
    const VaultDocument onDisk = readVaultFile();
    ASSERT_EQ(onDisk.items.size(), 1u);
    EXPECT_EQ(onDisk.items[0].title, "Recent");
}

TEST_F(KeloStudioSessionTest, RotationRacingSavesLeavesOnlyTheNewPasswordOnDisk)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();

    // A save waits behind a hold when the rotation starts: it must land before the file is re-sealed.
    auto oldKey = vm.session().currentSessionKey();
    // The hold keeps the save of "Before" in the queue, so the rotation starts with a write under
    // the old key still outstanding.
    auto hold = vm.persistenceCoordinator().holdSaves();
    vm.items().upsertItem(makeLogin("Before"));
    vm.session().rotateMasterPassword("correct horse", "battery staple");
    hold.release();
    // The new session key is taken in together with the rotation's result, so a changed key means
    // that the result has arrived.
    ASSERT_TRUE(waitUntil([&] { return vm.session().currentSessionKey() != oldKey; }));
    EXPECT_TRUE(oldKey->isZeroized());
    EXPECT_EQ(vm.context().toastMessage(), "Master password & recovery key rotated");
    EXPECT_TRUE(vm.session().generatedRecoveryKey().has_value());
    flushSaves();
    // Reading with the old password has to fail on the real file; a save landing after the
    // rotation would have sealed it with the old key again.
    EXPECT_THROW((void)readVaultFile("correct horse"), VaultCryptoError);
    EXPECT_TRUE(fileHasItem("battery staple", "Before"));

    // An edit made while the rotation works is written under the new password, never the old one, and the
    // refused save under the retired key is no error for the user.
    int errorToasts = 0;
    // Counts each change to an error, because a later success toast could replace an error before
    // the test looks at it.
    QObject::connect(&vm.context(), &KeloStudioContext::toastIsErrorChanged,
                     [&] { errorToasts += vm.context().toastIsError() ? 1 : 0; });
    oldKey = vm.session().currentSessionKey();
    hold = vm.persistenceCoordinator().holdSaves();
    vm.session().rotateMasterPassword("battery staple", "third one");
    // This edit is queued under the key that is about to be retired, so its first save is refused
    // and has to be repeated with the new key.
    vm.items().upsertItem(makeLogin("During"));
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return vm.session().currentSessionKey() != oldKey; }));
    // Two flushes with events between them: the first ends the save under the old key, the events
    // deliver the outcome and may queue another write, and the second waits for that one.
    flushSaves();
    QCoreApplication::processEvents();
    flushSaves();
    EXPECT_THROW((void)readVaultFile("battery staple"), VaultCryptoError);
    EXPECT_TRUE(fileHasItem("third one", "Before"));
    EXPECT_TRUE(fileHasItem("third one", "During"));
    EXPECT_EQ(errorToasts, 0);
}

// Every order of a rotation, an edit and a lock: the edit is on disk under the new password, the recovery key the
// user held opens nothing current any more, and the new key comes back at the next unlock until "I Saved It".
TEST_F(KeloStudioSessionTest, ALockDuringOrJustAfterARotationLosesNeitherTheEditNorARecoveryKey)
{
    enum class Order {
        // The edit and the lock while the rotation still re-seals the file: the lock's write follows it.
        editAndLockWhileRotating,
        // The rotation finished in the background, its result not yet taken in: an edit, then a lock.
        editAndLockBeforeTheResultArrives,
        // A lock while the rotation runs, no edit.
        lockWhileRotating,
    };
    for (const Order order : {Order::editAndLockWhileRotating, Order::editAndLockBeforeTheResultArrives,
                              Order::lockWhileRotating}) {
        SCOPED_TRACE(static_cast<int>(order));
        Gate gate;
        // Only the middle order lets the rotation run through; the other two stop it just before
        // the vault file is replaced.
        const bool holdRotation = order != Order::editAndLockBeforeTheResultArrives;
        passwordChangeStep = [&gate, holdRotation](VaultRecoveryCommit::Step step) {
            if (holdRotation && step == VaultRecoveryCommit::Step::beforeReplacingVault) {
                gate.wait();
            }
        };
        KeloStudioViewModel& vm = makeModel();
        // The rounds share one folder, so each order gets a vault file of its own.
        vm.vaultFiles().setActiveVaultURL(vaultFolder /
                                          ("order" + std::to_string(static_cast<int>(order)) + ".vornvault"));
        createVault();
        // Copied into a string because the session gives up its own copy of the key at the lock.
        const std::string heldKey(vm.session().generatedRecoveryKey()->view());
        vm.items().upsertItem(makeLogin("Before"));
        int errorToasts = 0;
        QObject::connect(&vm.context(), &KeloStudioContext::toastIsErrorChanged,
                         [&] { errorToasts += vm.context().toastIsError() ? 1 : 0; });
        const auto oldKey = vm.session().currentSessionKey();

        vm.session().rotateMasterPassword("correct horse", "battery staple");
        if (holdRotation) {
            ASSERT_TRUE(waitUntil([&] { return gate.waitingCount() == 1; }));
            if (order == Order::editAndLockWhileRotating) {
                vm.items().upsertItem(makeLogin("Meanwhile"));
            }
        } else {
            // No events are processed here, so the rotation's result stays queued.
            for (int i = 0; i < 60'000 && !oldKey->isZeroized(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(oldKey->isZeroized()) << "the rotation never finished";
            vm.items().upsertItem(makeLogin("Meanwhile"));
        }
        vm.session().lockVault(std::string("toolbar button"));
        if (holdRotation) {
            // The lock returned while the rotation still waits: nothing on this thread waited for it.
            EXPECT_EQ(gate.waitingCount(), 1);
            gate.open();
        }
        // Waiting and processing events alternate because a delivered result can start further
        // work, such as saving the edit again under the new key. A single wait would miss that
        // second write.
        vm.context().waitForBackgroundWork();
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        vm.context().waitForBackgroundWork();

        EXPECT_FALSE(vm.session().isUnlocked());
        EXPECT_FALSE(vm.session().isRotatingMasterPassword());
        EXPECT_EQ(errorToasts, 0);
        EXPECT_THROW((void)readVaultFile("correct horse"), VaultCryptoError);
        EXPECT_TRUE(fileHasItem("battery staple", "Before"));
        // The third order makes no edit, so there the item must be absent; in the other two it has
        // to be present under the new password.
        EXPECT_EQ(fileHasItem("battery staple", "Meanwhile"), order != Order::lockWhileRotating);
        EXPECT_FALSE(keyResetsVaultCopy(heldKey)) << "the key the user held before the change";

        // The new key was never shown in the closed session: the next unlock shows it, until it is confirmed.
        unlock("battery staple");
        ASSERT_TRUE(vm.session().isUnlocked());
        ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value());
        const std::string newKey(vm.session().generatedRecoveryKey()->view());
        EXPECT_NE(newKey, heldKey);
        EXPECT_TRUE(keyResetsVaultCopy(newKey)) << "the new key";
        // Showing the key does not settle it: a second lock and unlock has to bring the same key
        // back, not a newly made one.
        vm.session().lockVault(std::nullopt);
        unlock("battery staple");
        ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value());
        EXPECT_EQ(std::string(vm.session().generatedRecoveryKey()->view()), newKey);

        confirmKeySaved(vm);
        EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
        // Confirming must not bring the old key back to life; the new one stays the only key of
        // the two that works.
        EXPECT_FALSE(keyResetsVaultCopy(heldKey));
        EXPECT_TRUE(keyResetsVaultCopy(newKey));
        vm.session().lockVault(std::nullopt);
        unlock("battery staple");
        EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
        // Destroyed before the round ends, because the model's workers can still call a hook that
        // refers to this round's gate.
        model.reset();
    }
}

TEST_F(KeloStudioSessionTest, TheDemoBannerFollowsThePasswordInForce)
{
    KeloStudioViewModel& vm = makeModel();
    vm.session().createInstantDemoVault();
    ASSERT_TRUE(waitUntil([&] { return vm.session().isUnlocked() || vm.session().lockErrorMessage().has_value(); }));
    const std::string demo = vm.session().demoVaultPassword();
    EXPECT_EQ(vm.session().demoPasswordBanner(), demo);
    // Closing the banner only hides it for this session; the next unlock with the demo password
    // shows it again.
    vm.session().setDemoPasswordBanner(std::nullopt); // the banner closed
    vm.session().lockVault(std::nullopt);
    unlock(demo);
    ASSERT_TRUE(vm.session().isUnlocked());
    EXPECT_EQ(vm.session().demoPasswordBanner(), demo);

    // Rotated to the demo password again: still the published one.
    const auto demoKey = vm.session().currentSessionKey();
    vm.session().rotateMasterPassword(demo, demo);
    // The password stays the same, so the changed session key is the sign that the rotation is
    // over.
    ASSERT_TRUE(waitUntil([&] { return vm.session().currentSessionKey() != demoKey; }));
    EXPECT_EQ(vm.session().demoPasswordBanner(), demo);

    const auto key = vm.session().currentSessionKey();
    vm.session().rotateMasterPassword(demo, "my own secret");
    ASSERT_TRUE(waitUntil([&] { return vm.session().currentSessionKey() != key; }));
    EXPECT_FALSE(vm.session().demoPasswordBanner().has_value());

    // A reset through the recovery key to the demo password brings it back.
    vm.session().lockVault(std::nullopt);
    // Made directly through the rotation service while the session is locked, so the view model
    // never sees this key. The view points into a temporary result, and copying it into a string
    // in the same expression keeps it from dangling.
    const std::string recoveryKey(
        VaultMasterPasswordRotation(*store, VaultBiometricUnlock(*keychain, *presence))
            .regenerateRecoveryKey(vm.vaultFiles().activeVaultURL(), "my own secret")
            .key.view());
    std::optional<bool> recovered;
    vm.session().recoverVaultWithRecoveryKey(recoveryKey, demo, [&](bool ok, std::optional<std::string>) { recovered = ok; });
    ASSERT_TRUE(waitUntil([&] { return recovered.has_value(); }));
    ASSERT_TRUE(*recovered);
    // The banner depends on which password is in force, not on how it was set, so a recovery
    // counts like an unlock.
    EXPECT_EQ(vm.session().demoPasswordBanner(), demo);
    const auto resetKey = vm.session().currentSessionKey();
    vm.session().rotateMasterPassword(demo, "my own secret");
    ASSERT_TRUE(waitUntil([&] { return vm.session().currentSessionKey() != resetKey; }));
    EXPECT_FALSE(vm.session().demoPasswordBanner().has_value());
    vm.session().lockVault(std::nullopt);
    unlock("my own secret");
    ASSERT_TRUE(vm.session().isUnlocked());
    // The unlock with the user's own password is the final check: nothing remembered from the demo
    // may bring the banner back.
    EXPECT_FALSE(vm.session().demoPasswordBanner().has_value());
}

TEST_F(KeloStudioSessionTest, ALockBeforeSleepLetsTheMachineSleepOnlyOnceThePendingSaveIsWrittenAndTheKeyWiped)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    const auto key = vm.session().currentSessionKey();
    vm.items().upsertItem(makeLogin("Pending"));
    bool letSleep = false;
    bool wipedThen = false;
    bool writtenThen = false;
    // The state is recorded inside the callback. Checked after the wait instead, both values could
    // be true even if the callback had allowed the sleep too early.
    vm.session().lockVaultBeforeSleep("system sleep", [&] {
        wipedThen = key->isZeroized();
        // Reading the file here, without a flush, shows that the pending save was complete before
        // the callback ran.
        writtenThen = fileHasItem("correct horse", "Pending");
        letSleep = true;
    });
    // Locked at once; the writes go on without this thread.
    EXPECT_FALSE(vm.session().isUnlocked());
    EXPECT_EQ(logMessages("security").front(), "Vault locked (system sleep)");
    ASSERT_TRUE(waitUntil([&] { return letSleep; }));
    EXPECT_TRUE(wipedThen);
    EXPECT_TRUE(writtenThen);
}

TEST_F(KeloStudioSessionTest, AFailedSaveNamesTheItemThatBlocksItEveryTime)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    // The byte 0xff never occurs in valid UTF-8, so the title cannot be encoded. The space after
    // it also ends the hex escape.
    VaultItem broken = makeLogin("Mail \xff account");
    vm.items().upsertItem(broken);
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return vm.context().toastIsError(); }));
    // The message has to be valid text itself, so the bad byte is shown as the replacement
    // character U+FFFD. It also names the field, so the user can find what to mend.
    const std::string expected = "Not saved: the item \u201cMail \ufffd account\u201d holds text that is not valid UTF-8 "
                                 "(title). Edit or delete it, and the vault saves again.";
    EXPECT_EQ(vm.context().toastMessage(), expected);

    // A later, unrelated save fails for the same item and says so again.
    vm.context().setToastMessage(std::nullopt);
    vm.items().upsertItem(makeLogin("Unrelated"));
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return vm.context().toastMessage().has_value(); }));
    EXPECT_EQ(vm.context().toastMessage(), expected);

    // Mended, the vault saves again with everything.
    broken.title = "Mail account";
    // The copy keeps its id, so this replaces the broken item and leaves no second one behind to
    // block the save.
    vm.items().upsertItem(broken);
    flushSaves();
    EXPECT_TRUE(fileHasItem("correct horse", "Mail account"));
    // This item was added while saving was failing; it stayed in memory and goes out with the
    // first save that works.
    EXPECT_TRUE(fileHasItem("correct horse", "Unrelated"));
}

TEST_F(KeloStudioSessionTest, RotationRefusesAnEmptyPasswordAndAWrongCurrentOne)
{
    KeloStudioViewModel& vm = makeModel();
    // With no vault open the request is dropped silently, without a worker and without a message.
    vm.session().rotateMasterPassword("a", "b");
    EXPECT_FALSE(vm.context().toastMessage().has_value());

    createVault();
    vm.session().rotateMasterPassword("correct horse", "");
    EXPECT_EQ(vm.context().toastMessage(), "New master password cannot be empty.");
    EXPECT_TRUE(vm.context().toastIsError());

    const auto key = vm.session().currentSessionKey();
    vm.session().rotateMasterPassword("not it", "battery staple");
    // The toast is already an error from the empty password, so only a change of its text shows
    // that the second refusal has arrived.
    ASSERT_TRUE(waitUntil([&] { return vm.context().toastMessage() != "New master password cannot be empty."; }));
    EXPECT_TRUE(vm.context().toastIsError());
    // A refused rotation must leave the session as it was: the same key object, not wiped, still
    // able to save.
    EXPECT_EQ(vm.session().currentSessionKey(), key);
    EXPECT_FALSE(key->isZeroized());
    EXPECT_NO_THROW((void)readVaultFile("correct horse"));
}

TEST_F(KeloStudioSessionTest, RecoveryResetsThePasswordAndOpensTheVault)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    vm.items().upsertItem(makeLogin("Kept"));
    // Has to be copied before the lock, which clears the key from the session.
    const std::string recoveryKey(vm.session().generatedRecoveryKey()->view());
    vm.session().lockVault(std::nullopt);
    flushSaves();

    std::optional<std::pair<bool, std::optional<std::string>>> answer;
    const auto record = [&](bool ok, std::optional<std::string> message) { answer.emplace(ok, std::move(message)); };

    vm.session().recoverVaultWithRecoveryKey("   ", "new pw", record);
    // No wait here: blank input is answered inside the call, before any worker starts.
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::make_pair(false, std::optional<std::string>("Enter your VORN-XXXX recovery key.")));
    answer.reset();
    vm.session().recoverVaultWithRecoveryKey(recoveryKey, "", record);
    // The same holds for an empty new password, which is refused even though the key is right.
    EXPECT_EQ(*answer, std::make_pair(false, std::optional<std::string>("Enter a new master password.")));
    answer.reset();

    // This key has the usual grouped form but is not the vault's key, so it passes the check for
    // blank input and is refused only by the worker.
    vm.session().recoverVaultWithRecoveryKey("VORN-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA", "new pw", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    EXPECT_FALSE(vm.session().isUnlocked());
    answer.reset();

    vm.session().recoverVaultWithRecoveryKey(recoveryKey, "new pw", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->first) << answer->second.value_or("");
    EXPECT_TRUE(vm.session().isUnlocked());
    ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value());
    // A recovery key is used up by the reset; the user gets a new one and the old one is retired.
    EXPECT_NE(std::string(vm.session().generatedRecoveryKey()->view()), recoveryKey);
    EXPECT_EQ(logMessages("security").front(), "Recovered vault via offline recovery keyslot");
    // No flush is needed, as the reset writes the file before it answers.
    EXPECT_TRUE(fileHasItem("new pw", "Kept"));
    EXPECT_THROW((void)readVaultFile("correct horse"), VaultCryptoError);
}

TEST_F(KeloStudioSessionTest, RegeneratingTheRecoveryKeyNeedsAnOpenVaultAndTheRightPassword)
{
    KeloStudioViewModel& vm = makeModel();
    std::optional<std::pair<bool, std::optional<std::string>>> answer;
    const auto record = [&](bool ok, std::optional<std::string> message) { answer.emplace(ok, std::move(message)); };
    // The password is not even looked at, because no vault is open; the same message is used as
    // for a missing password.
    vm.session().regenerateRecoveryKey("something", record);
    EXPECT_EQ(*answer, std::make_pair(false, std::optional<std::string>("Enter your current master password.")));
    answer.reset();

    createVault();
    // Takes away the key shown at creation, so that a key present later can only come from the
    // regeneration.
    vm.session().setGeneratedRecoveryKey(std::nullopt);
    vm.session().regenerateRecoveryKey("wrong", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    // A refused request must not put a key on screen, since the user might write down one that
    // opens nothing.
    EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
    answer.reset();

    vm.session().regenerateRecoveryKey("correct horse", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->first);
    ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value());
    const std::string fresh(vm.session().generatedRecoveryKey()->view());
    vm.session().lockVault(std::nullopt);
    EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());

    answer.reset();
    // Using the new key for a real reset shows that the keyslot on disk matches what was
    // displayed.
    vm.session().recoverVaultWithRecoveryKey(fresh, "after regen", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->first) << answer->second.value_or("");
}

// A lock or a sleep at any step of a new recovery key: the next unlock shows the key that opens the vault, and
// "I Saved It" retires it from disk.
TEST_F(KeloStudioSessionTest, ALockAtAnyStepOfANewRecoveryKeyLeavesAKeyShownAtTheNextUnlock)
{
    using Step = VaultRecoveryCommit::Step;
    // A new recovery key leaves the vault file alone, so the step before replacing the vault is
    // not in this list.
    for (const Step holdAt : {Step::beforeWritingPendingKey, Step::beforeReplacingKeyslot,
                              Step::beforeSettlingPendingKey, Step::afterCommit}) {
        for (const bool sleep : {false, true}) {
            SCOPED_TRACE(std::string(VaultRecoveryCommit::rawValue(holdAt)) + (sleep ? " sleep" : " lock"));
            Gate gate;
            // Atomic because the hook runs on a worker. It is off during the setup, so neither
            // creating the vault nor confirming its first key stops at the gate.
            std::atomic<bool> holding{false};
            passwordChangeStep = [&gate, &holding, holdAt](Step step) {
                if (holding && step == holdAt) {
                    gate.wait();
                }
            };
            KeloStudioViewModel& vm = makeModel();
            vm.vaultFiles().setActiveVaultURL(vaultFolder / ("regen" + std::string(VaultRecoveryCommit::rawValue(holdAt)) +
                                                             (sleep ? "s" : "l") + ".vornvault"));
            createVault();
            const std::string createdKey(vm.session().generatedRecoveryKey()->view());
            // With the first key settled, a key shown after the next unlock can only be the one
            // being made now.
            confirmKeySaved(vm);
            std::optional<std::pair<bool, std::optional<std::string>>> answer;
            holding = true;
            vm.session().regenerateRecoveryKey("correct horse", [&](bool ok, std::optional<std::string> message) {
                answer.emplace(ok, std::move(message));
            });
            // The worker has to be standing at the chosen step before the lock comes, or the round
            // would test a different moment.
            ASSERT_TRUE(waitUntil([&] { return gate.waitingCount() == 1; }));
            if (sleep) {
                vm.session().lockVaultBeforeSleep("system sleep");
            } else {
                vm.session().lockVault(std::string("screen locked"));
            }
            gate.open();
            ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
            // The answer is a failure even where the key reaches the disk, because the session
            // that asked is closed and cannot show it any more.
            EXPECT_FALSE(answer->first);
            holding = false;

            unlock("correct horse");
            ASSERT_TRUE(vm.session().isUnlocked());
            ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value()) << "the new key is shown";
            const std::string shown(vm.session().generatedRecoveryKey()->view());
            EXPECT_NE(shown, createdKey);
            // Tested against the files and not just compared: a key that is shown but does not fit
            // the keyslot would be worthless to the user.
            EXPECT_TRUE(keyResetsVaultCopy(shown));
            EXPECT_FALSE(keyResetsVaultCopy(createdKey));
            confirmKeySaved(vm);
            EXPECT_FALSE(std::filesystem::exists(VaultPendingRecoveryKey::pendingURL(vm.vaultFiles().activeVaultURL())));
            EXPECT_FALSE(vm.context().toastIsError());
            model.reset();
        }
    }
}

// A reset through the recovery key against an unlock with the old password, typed or read from the keyring by a
// fingerprint unlock: the unlock opening the vault just before the reset starts, or the reset held at each of its
// steps while the unlock runs, and then finishing or failing there. The reset's session is the one that opens, the
// key it shows resets the vault, and the old password never opens it again, not even after an edit. A reset that
// failed before replacing the vault leaves the unlock to open it with the old password.
TEST_F(KeloStudioSessionTest, AnUnlockWithTheOldPasswordDuringAResetNeverUndoesIt)
{
    using Step = VaultRecoveryCommit::Step;
    enum class Route { typed, fingerprint };
    enum class Outcome { finishes, fails };
    struct Case {
        std::optional<Step> holdAt; // none: the unlock has opened the vault when the reset starts
        Outcome outcome;
    };
    // One case without a hold plus two outcomes for each of five steps gives 11 cases; with both
    // routes that makes 22 rounds.
    std::vector<Case> cases{{std::nullopt, Outcome::finishes}};
    for (const Step step : {Step::beforeWritingPendingKey, Step::beforeReplacingVault, Step::beforeSettlingPendingKey,
                            Step::beforeReplacingKeyslot, Step::afterCommit}) {
        cases.push_back({step, Outcome::finishes});
        cases.push_back({step, Outcome::fails});
    }
    const std::string resetPassword = "reset pw";
    int counter = 0;
    for (const Case& c : cases) {
        for (const Route route : {Route::typed, Route::fingerprint}) {
            const std::string name = (c.holdAt ? std::string(VaultRecoveryCommit::rawValue(*c.holdAt)) : "openedFirst") +
                                     (c.outcome == Outcome::fails ? " fails" : "") +
                                     (route == Route::fingerprint ? " fingerprint" : " typed");
            SCOPED_TRACE(name);
            Gate resetGate;
            Gate openGate;
            // Kept off while the vault is created, confirmed and enrolled, so the hooks act only
            // in the race itself.
            std::atomic<bool> armed{false};
            passwordChangeStep = [&resetGate, &armed, c](Step step) {
                // An empty holdAt equals no step, so the case without a hold passes straight
                // through here.
                if (armed && c.holdAt == step) {
                    resetGate.wait();
                    // The failure comes after the gate opens, so the unlock has already had its
                    // time against a reset that is about to break.
                    if (c.outcome == Outcome::fails) {
                        throw std::runtime_error("No space left on device");
                    }
                }
            };
            opener = [&openGate, &armed, c](const VaultStore& vaultStore, const std::filesystem::path& vault,
                                            std::string_view password) {
                // The vault is read first and held afterwards, the reverse of slowDownUnlocks: the
                // worker already has the old content and key when the reset begins.
                auto opened = vaultStore.loadVaultWithSessionKey(vault, password);
                if (armed && !c.holdAt) {
                    openGate.wait();
                }
                return opened;
            };
            KeloStudioViewModel& vm = makeModel();
            vm.vaultFiles().setActiveVaultURL(vaultFolder / ("race" + std::to_string(counter++) + ".vornvault"));
            createVault();
            const std::string heldKey(vm.session().generatedRecoveryKey()->view());
            confirmKeySaved(vm);
            if (route == Route::fingerprint) {
                std::optional<bool> enrolled;
                vm.session().enrollTouchID("correct horse", [&](bool ok, std::optional<std::string>) { enrolled = ok; });
                ASSERT_TRUE(waitUntil([&] { return enrolled.has_value(); }));
                ASSERT_TRUE(*enrolled);
            }
            vm.session().lockVault(std::nullopt);
            if (route == Route::fingerprint) {
                // Whether a fingerprint unlock is offered is found out in the background, so the
                // attempt has to wait for that answer.
                vm.session().refreshBiometricStatusAsync();
                ASSERT_TRUE(waitUntil([&] { return vm.session().unlockMethods().offersTouchIDUnlock(); }));
            }
            const auto unlockWithOldPassword = [&] {
                if (route == Route::typed) {
                    vm.session().unlockVault("correct horse");
                } else {
                    vm.session().unlockWithTouchID();
                }
            };
            std::optional<std::pair<bool, std::optional<std::string>>> answer;
            const auto record = [&](bool ok, std::optional<std::string> message) { answer.emplace(ok, message); };

            armed = true;
            if (c.holdAt) {
                vm.session().recoverVaultWithRecoveryKey(heldKey, resetPassword, record);
                ASSERT_TRUE(waitUntil([&] { return resetGate.waitingCount() == 1; }));
                unlockWithOldPassword();
                // Time for the unlock to do whatever it does while the reset is held.
                static_cast<void>(waitUntil([] { return false; }, std::chrono::milliseconds(300)));
                resetGate.open();
            } else {
                unlockWithOldPassword();
                ASSERT_TRUE(waitUntil([&] { return openGate.waitingCount() == 1; }));
                vm.session().recoverVaultWithRecoveryKey(heldKey, resetPassword, record);
                // Gives the reset time to run into the opened but undelivered unlock before that
                // one is let go.
                static_cast<void>(waitUntil([] { return false; }, std::chrono::milliseconds(100)));
                openGate.open();
            }
            ASSERT_TRUE(waitUntil([&] { return answer.has_value() && !vm.session().isUnlocking(); }));
            // Leaves room for a late result to arrive and do damage before the state is checked.
            static_cast<void>(waitUntil([] { return false; }, std::chrono::milliseconds(100)));
            armed = false;

            // Replacing the vault file is the point of no return. A failure before it leaves the
            // old password in force, as with a stop at beforeReplacingVault. A failure after it,
            // as at beforeSettlingPendingKey, still counts as a successful reset.
            const bool resetHappened =
                c.outcome == Outcome::finishes ||
                (c.holdAt != Step::beforeWritingPendingKey && c.holdAt != Step::beforeReplacingVault);
            EXPECT_EQ(answer->first, resetHappened) << answer->second.value_or("");
            // The vault ends open in every case: through the reset when that happened, otherwise
            // through the unlock with the old password.
            ASSERT_TRUE(vm.session().isUnlocked()) << vm.session().lockErrorMessage().value_or("");
            const std::string passwordInForce = resetHappened ? resetPassword : "correct horse";
            const std::string retiredPassword = resetHappened ? "correct horse" : resetPassword;
            std::optional<std::string> shown;
            if (vm.session().generatedRecoveryKey().has_value()) {
                shown = std::string(vm.session().generatedRecoveryKey()->view());
            }
            // (A keyslot the reset could not write once the vault was replaced comes with the next unlock.)
            const bool keyDeferred = c.outcome == Outcome::fails && c.holdAt == Step::beforeReplacingKeyslot;
            EXPECT_EQ(shown.has_value(), resetHappened && !keyDeferred) << "the reset's new key is shown";

            // The session is the vault as it is on disk: an edit is saved under the password in force.
            vm.items().upsertItem(makeLogin("After the race"));
            flushSaves();
            EXPECT_TRUE(fileHasItem(passwordInForce, "After the race"));
            EXPECT_THROW((void)readVaultFile(retiredPassword), VaultCryptoError);

            // The old password gets the ordinary wrong-password answer; the password in force brings back the key
            // not yet confirmed, which resets the vault.
            vm.session().lockVault(std::nullopt);
            unlock(retiredPassword);
            EXPECT_FALSE(vm.session().isUnlocked());
            EXPECT_EQ(vm.session().lockErrorMessage(),
                      VaultCryptoError::authenticationFailed().description(vm.settingsAndLinks().language()));
            unlock(passwordInForce);
            ASSERT_TRUE(vm.session().isUnlocked());
            // Now even the deferred key has to be there, since this unlock finishes what the
            // failed keyslot step left undone.
            ASSERT_EQ(vm.session().generatedRecoveryKey().has_value(), resetHappened);
            std::string keyInForce = heldKey;
            if (resetHappened) {
                keyInForce = std::string(vm.session().generatedRecoveryKey()->view());
                // In the deferred case nothing was shown before, so the key is compared with
                // itself and the check passes.
                EXPECT_EQ(keyInForce, shown.value_or(keyInForce));
                EXPECT_FALSE(keyResetsVaultCopy(heldKey)) << "the key the reset used";
            }
            EXPECT_TRUE(keyResetsVaultCopy(keyInForce)) << "the key the user sees";
            model.reset();
        }
    }
}

// Another process of the program stopped in the middle of a write in the vault's folder holds the folder's lock
// while the window unlocks, makes a new recovery key or confirms "I Saved It": the window's event loop keeps
// turning, it says what it waits for, and the operation completes once the writer lets go, or ends with a clear
// message when the wait's bound passes first.
TEST_F(KeloStudioSessionTest, AWriterStoppedInTheVaultsFolderNeverHangsTheWindow)
{
    enum class Operation { unlock, regenerate, confirm };
    int counter = 0;
    for (const bool released : {true, false}) {
        for (const Operation operation : {Operation::unlock, Operation::regenerate, Operation::confirm}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(operation)) + (released ? " released" : " bound passes"));
            // The holder lets go by itself after three seconds. A wait of 30 seconds outlasts
            // that, while one of 400 ms ends first, so each round gets the ending it is meant to
            // test.
            folderWait = released ? std::chrono::milliseconds(30'000) : std::chrono::milliseconds(400);
            KeloStudioViewModel& vm = makeModel();
            const std::filesystem::path vault = vaultFolder / ("busy" + std::to_string(counter++) + ".vornvault");
            vm.vaultFiles().setActiveVaultURL(vault);
            createVault();
            const std::string createdKey(vm.session().generatedRecoveryKey()->view());
            if (operation == Operation::regenerate) {
                // Settles the first key, so that a failed regeneration leaves no key on screen to
                // be mistaken for a new one.
                confirmKeySaved(vm);
            }
            if (operation == Operation::unlock) {
                vm.session().lockVault(std::nullopt);
            }
            // The timer runs on the window's own event loop, so its ticks stop as soon as a call
            // blocks that thread.
            int ticks = 0;
            QTimer timer;
            timer.setInterval(10);
            QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
            timer.start();
            std::optional<std::pair<bool, std::optional<std::string>>> answer;

            // Created only after the setup, because making the vault also writes in this folder
            // and would wait for the lock.
            FolderLockHolder writer(vault.parent_path());
            ASSERT_TRUE(writer.held);
            switch (operation) {
            case Operation::unlock: vm.session().unlockVault("correct horse"); break;
            case Operation::regenerate:
                vm.session().regenerateRecoveryKey("correct horse", [&](bool ok, std::optional<std::string> message) {
                    answer.emplace(ok, std::move(message));
                });
                break;
            case Operation::confirm: vm.session().confirmRecoveryKeySaved(); break;
            }
            // Two seconds is less than the holder's three, so the message has to appear while the
            // folder is really locked.
            ASSERT_TRUE(waitUntil([&] { return vm.session().folderWaitMessage().has_value(); }, std::chrono::seconds(2)))
                << "what the window waits for is shown";
            EXPECT_EQ(*vm.session().folderWaitMessage(),
                      "Waiting for another VornKelo process writing in \u201c" + vault.parent_path().string() +
                          "\u201d\u2026");
            const int waitingFrom = ticks;
            static_cast<void>(waitUntil([] { return false; }, std::chrono::milliseconds(150)));
            // In 150 ms a 10 ms timer could tick about 15 times; asking for five leaves room for a
            // loaded machine and still catches a blocked loop.
            EXPECT_GE(ticks, waitingFrom + 5) << "the event loop keeps turning";
            if (released) {
                writer.release();
            }
            // Confirming has neither a callback nor a flag of its own, so for it the end is known
            // only by the message going away.
            ASSERT_TRUE(waitUntil([&] {
                return !vm.session().folderWaitMessage().has_value() && !vm.session().isUnlocking() &&
                       (operation != Operation::regenerate || answer.has_value());
            }));
            vm.context().waitForBackgroundWork();
            QCoreApplication::processEvents();

            const std::filesystem::path pending = VaultPendingRecoveryKey::pendingURL(vault);
            const std::string busy = "Another VornKelo process is still writing in \u201c" +
                                     vault.parent_path().string() +
                                     "\u201d. Nothing was changed; try again when it has finished.";
            switch (operation) {
            case Operation::unlock:
                // Only the clean-up of leftovers waits for the writer, and is left for later past the bound.
                ASSERT_TRUE(vm.session().isUnlocked());
                ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value());
                EXPECT_EQ(std::string(vm.session().generatedRecoveryKey()->view()), createdKey);
                break;
            case Operation::regenerate:
                if (released) {
                    EXPECT_TRUE(answer->first) << answer->second.value_or("");
                    ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value());
                    EXPECT_TRUE(keyResetsVaultCopy(std::string(vm.session().generatedRecoveryKey()->view())));
                } else {
                    // When the bound passes, the user is told that nothing was changed, and the
                    // checks below hold the operation to that.
                    EXPECT_EQ(*answer, std::make_pair(false, std::optional<std::string>(busy)));
                    EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
                    EXPECT_TRUE(keyResetsVaultCopy(createdKey)) << "the key in force stays";
                }
                break;
            case Operation::confirm:
                // The last entry goes without a write; only the clean-up of leftovers waits for the writer.
                EXPECT_FALSE(std::filesystem::exists(pending));
                EXPECT_FALSE(vm.context().toastIsError()) << vm.context().toastMessage().value_or("");
                // In the round where the bound passes, the holder may still have the lock, and the
                // unlock below would have to wait for it again.
                writer.release();
                vm.session().lockVault(std::nullopt);
                unlock();
                EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
                break;
            }
            // All vaults of this test lie in the same folder, so the lock has to be gone before
            // the next round creates one.
            writer.release();
            model.reset();
        }
    }
}

// A new vault's recovery key, like every later one, comes back at each unlock until "I Saved It", whether the
// session ended by a lock, a sleep or a quit.
TEST_F(KeloStudioSessionTest, ANewVaultsRecoveryKeyIsShownAgainUntilItIsSaved)
{
    enum class End { lock, sleep, quit };
    for (const End end : {End::lock, End::sleep, End::quit}) {
        SCOPED_TRACE(static_cast<int>(end));
        KeloStudioViewModel& first = makeModel();
        const auto vault = vaultFolder / ("new" + std::to_string(static_cast<int>(end)) + ".vornvault");
        first.vaultFiles().setActiveVaultURL(vault);
        createVault();
        const std::string createdKey(first.session().generatedRecoveryKey()->view());
        switch (end) {
        case End::lock: first.session().lockVault(std::nullopt); break;
        case End::sleep: first.session().lockVaultBeforeSleep("system sleep"); break;
        // Destroys the model as quitting does, which leaves the reference first dangling; it is
        // not used after this switch.
        case End::quit: model.reset(); break;
        }
        // After a quit a fresh model has to learn of the key from disk alone; after a lock or a
        // sleep the same model carries on.
        KeloStudioViewModel& vm = model ? *model : makeModel();
        vm.vaultFiles().setActiveVaultURL(vault);
        unlock();
        ASSERT_TRUE(vm.session().isUnlocked());
        ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value()) << "the key is shown again";
        // It has to be the same key, since the user may already have written it down.
        EXPECT_EQ(std::string(vm.session().generatedRecoveryKey()->view()), createdKey);
        EXPECT_TRUE(keyResetsVaultCopy(createdKey));

        confirmKeySaved(vm);
        EXPECT_FALSE(vm.context().toastIsError()) << vm.context().toastMessage().value_or("");
        // Confirming removes the pending file, and that is what stops the key from being shown
        // again.
        EXPECT_FALSE(std::filesystem::exists(VaultPendingRecoveryKey::pendingURL(vault)));
        vm.session().lockVault(std::nullopt);
        unlock();
        EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
        // The key itself stays valid; only its display ends.
        EXPECT_TRUE(keyResetsVaultCopy(createdKey));
        model.reset();
    }
}

// A lock and an unlock while a new recovery key is being written: the unlock waits for it and shows that key, and
// "I Saved It" confirms it.
TEST_F(KeloStudioSessionTest, AnUnlockWaitsForARunningNewRecoveryKeyAndShowsIt)
{
    using Step = VaultRecoveryCommit::Step;
    for (const Step holdAt : {Step::beforeWritingPendingKey, Step::beforeReplacingKeyslot}) {
        SCOPED_TRACE(std::string(VaultRecoveryCommit::rawValue(holdAt)));
        Gate gate;
        // Raised just before the regeneration, so the creation and the first confirmation run
        // through without stopping.
        std::atomic<bool> holding{false};
        passwordChangeStep = [&gate, &holding, holdAt](Step step) {
            if (holding && step == holdAt) {
                gate.wait();
            }
        };
        KeloStudioViewModel& vm = makeModel();
        vm.vaultFiles().setActiveVaultURL(vaultFolder / ("wait" + std::string(VaultRecoveryCommit::rawValue(holdAt)) +
                                                         ".vornvault"));
        createVault();
        const std::string createdKey(vm.session().generatedRecoveryKey()->view());
        confirmKeySaved(vm);
        std::optional<bool> answer;
        holding = true;
        vm.session().regenerateRecoveryKey("correct horse", [&](bool ok, std::optional<std::string>) { answer = ok; });
        ASSERT_TRUE(waitUntil([&] { return gate.waitingCount() == 1; }));
        vm.session().lockVault(std::string("screen locked"));
        // The unlock below keeps this thread busy until it is done, so the gate has to be opened
        // from another one. The 100 ms give the unlock time to start and meet the unfinished key.
        std::thread opener([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.open();
        });
        unlock("correct horse");
        // The thread uses this round's gate and has to be joined before either goes out of scope.
        opener.join();
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        holding = false;

        ASSERT_TRUE(vm.session().isUnlocked());
        ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value()) << "the new key is shown";
        const std::string shown(vm.session().generatedRecoveryKey()->view());
        EXPECT_NE(shown, createdKey);
        EXPECT_TRUE(keyResetsVaultCopy(shown));
        // The waiting unlock must not have shown the first key again: that one was confirmed and
        // no longer opens the keyslot.
        EXPECT_FALSE(keyResetsVaultCopy(createdKey));
        confirmKeySaved(vm);
        EXPECT_FALSE(vm.context().toastIsError()) << vm.context().toastMessage().value_or("");
        EXPECT_FALSE(std::filesystem::exists(VaultPendingRecoveryKey::pendingURL(vm.vaultFiles().activeVaultURL())));
        vm.session().lockVault(std::nullopt);
        unlock("correct horse");
        EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
        EXPECT_TRUE(keyResetsVaultCopy(shown));
        model.reset();
    }
}

// A rotation whose keyslot cannot be written once the vault is: the toast says the old key is dead and where the
// new one comes from, and the next unlock shows it.
TEST_F(KeloStudioSessionTest, ARotationWhoseKeyslotFailsSaysTheNewKeyComesAtTheNextUnlock)
{
    std::atomic<bool> failKeyslot{false};
    passwordChangeStep = [&failKeyslot](VaultRecoveryCommit::Step step) {
        // The flag is read and cleared only at the keyslot step, so the failure happens once and
        // the repair at the next unlock can write the keyslot.
        if (step == VaultRecoveryCommit::Step::beforeReplacingKeyslot && failKeyslot.exchange(false)) {
            throw std::runtime_error("No space left on device");
        }
    };
    KeloStudioViewModel& vm = makeModel();
    createVault();
    // Raised only after the vault exists, because its creation has to succeed with a working
    // keyslot.
    failKeyslot = true;
    const std::string createdKey(vm.session().generatedRecoveryKey()->view());
    confirmKeySaved(vm);
    vm.session().rotateMasterPassword("correct horse", "battery staple");
    ASSERT_TRUE(waitUntil([&] { return !vm.session().isRotatingMasterPassword(); }));
    // The key could not be put in force, so it is not shown, even though the password change
    // itself went through.
    EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
    EXPECT_TRUE(vm.context().toastIsError());
    EXPECT_EQ(vm.context().toastMessage().value_or(""),
              "Master password rotated, but the new recovery key could not be saved, and the old one no longer "
              "works. Lock and unlock the vault to get the new one.");
    // The old key is already dead at this moment, which is why the message has to say where the
    // new one comes from.
    EXPECT_FALSE(keyResetsVaultCopy(createdKey));

    vm.session().lockVault(std::nullopt);
    unlock("battery staple");
    ASSERT_TRUE(vm.session().generatedRecoveryKey().has_value());
    EXPECT_TRUE(keyResetsVaultCopy(std::string(vm.session().generatedRecoveryKey()->view())));
}

// Something at the pending key's path that cannot be a pending file is removed at unlock and logged; a new key
// can be made after.
TEST_F(KeloStudioSessionTest, AnUnreadablePendingKeyPathIsRemovedAndLogged)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    confirmKeySaved(vm);
    const std::filesystem::path pending = VaultPendingRecoveryKey::pendingURL(vm.vaultFiles().activeVaultURL());
    // A directory with something inside cannot be read as a file, and a plain remove refuses it,
    // so the clean-up has to remove the whole tree.
    std::filesystem::create_directories(pending / "inside");
    vm.session().lockVault(std::nullopt);
    unlock("correct horse");
    ASSERT_TRUE(vm.session().isUnlocked());
    // symlink_status looks at the path itself without following a link, so anything left there
    // would be noticed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(pending)));
    const std::vector<std::string> security = logMessages("security");
    // The whole list is searched because other entries may have been logged after this one.
    EXPECT_NE(std::find(security.begin(), security.end(), "Removed an unreadable pending recovery key file"),
              security.end());
    std::optional<bool> answer;
    vm.session().regenerateRecoveryKey("correct horse", [&](bool ok, std::optional<std::string>) { answer = ok; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // A leftover at that path would block writing the next pending key, so a working regeneration
    // shows that the path is free again.
    EXPECT_TRUE(*answer);
}

// A pending key file restored from an older copy of the folder is never shown, and the drop is logged without
// the key.
TEST_F(KeloStudioSessionTest, ARestoredOlderPendingKeyIsDroppedAndLogged)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    confirmKeySaved(vm);
    const std::filesystem::path pending = VaultPendingRecoveryKey::pendingURL(vm.vaultFiles().activeVaultURL());
    std::optional<bool> answer;
    const auto record = [&](bool ok, std::optional<std::string>) { answer = ok; };
    vm.session().regenerateRecoveryKey("correct horse", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    const std::string older(vm.session().generatedRecoveryKey()->view());
    // Keeps the raw bytes of a pending file that is genuine but will be out of date once the next
    // key replaces the keyslot.
    const auto olderFile = VornTestFiles::readBytes(pending);
    confirmKeySaved(vm);
    answer.reset();
    // The second key takes over the keyslot, so the first one no longer opens it.
    vm.session().regenerateRecoveryKey("correct horse", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    confirmKeySaved(vm);

    // The restored file was really written for this vault, so being readable is not enough: its
    // key has to be tried against the current keyslot.
    VornTestFiles::writeBytes(pending, olderFile);
    vm.session().lockVault(std::nullopt);
    unlock("correct horse");
    ASSERT_TRUE(vm.session().isUnlocked());
    EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
    EXPECT_FALSE(std::filesystem::exists(pending));
    const std::vector<std::string> security = logMessages("security");
    EXPECT_NE(std::find(security.begin(), security.end(),
                        "Dropped a pending recovery key that does not open the recovery keyslot"),
              security.end());
    // Every line of the security log is searched for the key's text, since a log entry would
    // outlive the clean-up of the file.
    for (const std::string& line : security) {
        EXPECT_EQ(line.find(older), std::string::npos);
    }
}

TEST_F(KeloStudioSessionTest, InstantDemoVaultOpensWithThePasswordSetting)
{
    KeloStudioViewModel& vm = makeModel();
    EXPECT_EQ(vm.session().demoVaultPassword(), KeloStudioSession::defaultDemoVaultPassword());
    // Only the length is compared, so a failure does not print the password into the test output.
    EXPECT_EQ(KeloStudioSession::defaultDemoVaultPassword().size(), 13u);
    // Has to be set before the demo vault is made, because the vault is sealed with the value in
    // force at that moment.
    vm.session().setDemoVaultPassword("my own demo pw");
    vm.session().createInstantDemoVault();
    ASSERT_TRUE(waitUntil([&] { return vm.session().isUnlocked() || vm.session().lockErrorMessage().has_value(); }));
    ASSERT_TRUE(vm.session().isUnlocked());
    EXPECT_EQ(vm.session().demoPasswordBanner(), "my own demo pw");
    EXPECT_EQ(vm.items().document().vaultName, "VornKelo Developer Demo Vault");
    EXPECT_GT(vm.items().activeItemCount(), 0);
    EXPECT_EQ(vm.context().toastMessage(), "Demo Vault created & encrypted (AES-256-GCM)");
    EXPECT_NO_THROW((void)readVaultFile("my own demo pw"));
    vm.session().lockVault(std::nullopt);
    // The banner shows a working password, so it has to disappear together with the open session.
    EXPECT_FALSE(vm.session().demoPasswordBanner().has_value());
}

TEST_F(KeloStudioSessionTest, PersistWhileLockedDoesNothing)
{
    KeloStudioViewModel& vm = makeModel();
    const auto before = vm.items().document().updatedAt;
    // Moves the time on, so that an update of the document's timestamp by mistake could not go
    // unnoticed.
    clock->advance(1h);
    vm.session().persistVault(true);
    EXPECT_EQ(vm.items().document().updatedAt, before);
    // Without a session key there is nothing to seal a file with, so not even an empty vault may
    // appear.
    EXPECT_FALSE(std::filesystem::exists(vm.vaultFiles().activeVaultURL()));
}

} // namespace
