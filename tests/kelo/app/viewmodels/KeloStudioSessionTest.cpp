#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"

namespace {

using namespace std::chrono_literals;

class KeloStudioSessionTest : public KeloStudioViewModelFixture {
protected:
    VaultItem makeLogin(const std::string& title, const std::string& password = "pw-1")
    {
        VaultItem item = VaultItem::makeNew(VaultItemKind::login, title, SecretEnvironment::personal, *clock,
                                            systemRandom());
        item.password = password;
        return item;
    }

    bool fileHasItem(const std::string& password, const std::string& title)
    {
        const VaultDocument onDisk = readVaultFile(password);
        return std::any_of(onDisk.items.begin(), onDisk.items.end(),
                           [&](const VaultItem& item) { return item.title == title; });
    }

    // Whether the recovery key resets the vault as it lies now (tried on a copy of its files).
    bool keyResetsVaultCopy(const std::string& recoveryKey)
    {
        const std::filesystem::path vault = model->activeVaultURL();
        const std::filesystem::path copy = root() / "reset-copy";
        std::filesystem::remove_all(copy);
        std::filesystem::create_directories(copy);
        for (const std::filesystem::path& file : {vault, VaultRecoveryKeyslot::recoveryKeyslotURL(vault),
                                                  VaultRecoveryKeyslot::previousKeyslotURL(vault)}) {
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
            return false;
        }
    }

    // Makes every unlock wait at the gate, remembering the keys it hands out.
    void slowDownUnlocks(Gate& gate, std::vector<std::shared_ptr<VaultSessionKey>>& keys, std::mutex& keysMutex)
    {
        opener = [&gate, &keys, &keysMutex](const VaultStore& vaultStore, const std::filesystem::path& vault,
                                            std::string_view password) {
            gate.wait();
            auto opened = vaultStore.loadVaultWithSessionKey(vault, password);
            std::lock_guard lock(keysMutex);
            keys.push_back(opened.sessionKey);
            return opened;
        };
    }
};

TEST_F(KeloStudioSessionTest, CreateUnlockEditSaveLockUnlockWithRealFiles)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    EXPECT_TRUE(vm.vaultExists());
    EXPECT_TRUE(vm.hasRecoveryKeyslot());
    EXPECT_TRUE(vm.generatedRecoveryKey().has_value());
    EXPECT_EQ(vm.toastMessage(), "Vault created & encrypted (AES-256-GCM)");
    EXPECT_EQ(vm.document().vaultName, "Test Vault");

    vm.upsertItem(makeLogin("GitHub"));
    flushSaves();
    EXPECT_TRUE(fileHasItem("correct horse", "GitHub"));

    const std::shared_ptr<VaultSessionKey> key = vm.currentSessionKey();
    ASSERT_NE(key, nullptr);
    vm.lockVault(std::string("toolbar button"));
    EXPECT_FALSE(vm.isUnlocked());
    EXPECT_EQ(vm.currentSessionKey(), nullptr);
    EXPECT_TRUE(vm.document().items.empty());
    EXPECT_FALSE(vm.generatedRecoveryKey().has_value());
    ASSERT_TRUE(waitUntil([&] { return key->isZeroized(); }));
    const auto security = logMessages("security");
    ASSERT_FALSE(security.empty());
    EXPECT_EQ(security.front(), "Vault locked (toolbar button)");

    unlock("wrong horse");
    EXPECT_FALSE(vm.isUnlocked());
    ASSERT_TRUE(vm.lockErrorMessage().has_value());
    EXPECT_EQ(*vm.lockErrorMessage(),
              VaultCryptoError::authenticationFailed().description(vm.language()));

    unlock("correct horse");
    ASSERT_TRUE(vm.isUnlocked());
    EXPECT_FALSE(vm.lockErrorMessage().has_value());
    ASSERT_EQ(vm.filteredItems().size(), 1u);
    EXPECT_EQ(vm.filteredItems()[0].title, "GitHub");
    EXPECT_EQ(vm.selectedItemID(), vm.filteredItems()[0].id);
    EXPECT_EQ(logMessages("vault").front(), "Vault unlocked (1 items)");
}

TEST_F(KeloStudioSessionTest, EmptyPasswordsStartNothing)
{
    KeloStudioViewModel& vm = makeModel();
    vm.unlockVault("");
    EXPECT_EQ(vm.lockErrorMessage(), "Enter your master password.");
    EXPECT_FALSE(vm.isUnlocking());
    vm.createNewVault("x", "", false, std::nullopt);
    EXPECT_EQ(vm.lockErrorMessage(), "Master password cannot be empty.");
    EXPECT_FALSE(vm.isUnlocking());
    EXPECT_FALSE(std::filesystem::exists(vm.activeVaultURL()));
}

TEST_F(KeloStudioSessionTest, CreateNeverReplacesWhatIsAlreadyThere)
{
    KeloStudioViewModel& vm = makeModel();
    const auto url = vm.activeVaultURL();
    std::filesystem::create_directories(url.parent_path());

    // A file that appeared after the start-up probe, and a link pointing elsewhere.
    VornTestFiles::writeText(url, "precious");
    vm.createNewVault("New", "pw", false, std::nullopt);
    settle(vm);
    EXPECT_FALSE(vm.isUnlocked());
    ASSERT_TRUE(vm.lockErrorMessage().has_value());
    EXPECT_EQ(VornTestFiles::readText(url), "precious");
    EXPECT_TRUE(vm.vaultExists());

    std::filesystem::remove(url);
    const auto target = root() / "elsewhere.vornvault";
    std::filesystem::create_symlink(target, url);
    vm.createNewVault("New", "pw", false, std::nullopt);
    settle(vm);
    EXPECT_FALSE(vm.isUnlocked());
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
    vm.lockVault(std::nullopt);

    vm.unlockVault("correct horse");
    ASSERT_TRUE(waitUntil([&] { return gate.waitingCount() == 1; }));
    const auto other = vaultFolder / "other.vornvault";
    vm.switchVaultFile(other);
    gate.open();

    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(keysMutex);
        return !keys.empty() && keys[0]->isZeroized();
    }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm.isUnlocked());
    EXPECT_FALSE(vm.isUnlocking());
    EXPECT_EQ(vm.activeVaultURL(), other);
    EXPECT_FALSE(vm.vaultExists());
    EXPECT_TRUE(vm.document().items.empty());
    EXPECT_EQ(vm.currentSessionKey(), nullptr);
    // No vault there yet: not a recent one.
    EXPECT_EQ(vm.recentVaultURLs(), std::vector<std::filesystem::path>{store->defaultVaultURL()});
}

TEST_F(KeloStudioSessionTest, LockDuringAPendingUnlockEndsLocked)
{
    Gate gate;
    std::vector<std::shared_ptr<VaultSessionKey>> keys;
    std::mutex keysMutex;
    slowDownUnlocks(gate, keys, keysMutex);
    KeloStudioViewModel& vm = makeModel();
    createVault();
    vm.lockVault(std::nullopt);

    vm.unlockVault("correct horse");
    ASSERT_TRUE(waitUntil([&] { return gate.waitingCount() == 1; }));
    vm.lockVault(std::string("menu bar action"));
    EXPECT_FALSE(vm.isUnlocking());
    gate.open();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(keysMutex);
        return !keys.empty() && keys[0]->isZeroized();
    }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm.isUnlocked());
}

TEST_F(KeloStudioSessionTest, AChangeFollowedAtOnceByALockReachesTheDisk)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    for (int i = 0; i < 5; ++i) {
        vm.upsertItem(makeLogin("Item " + std::to_string(i)));
    }
    vm.lockVault(std::nullopt);
    flushSaves();
    const VaultDocument onDisk = readVaultFile();
    EXPECT_EQ(onDisk.items.size(), 5u);
    EXPECT_TRUE(waitUntil([&] { return logMessages("vault").size() >= 1; }));
}

TEST_F(KeloStudioSessionTest, TrashOlderThanThirtyDaysIsPurgedAtUnlockAndSavedOnce)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    const VaultItem old = makeLogin("Old");
    const VaultItem recent = makeLogin("Recent");
    vm.upsertItem(old);
    vm.upsertItem(recent);
    vm.moveToTrash(old);
    clock->advance(std::chrono::hours(24 * 2));
    vm.moveToTrash(recent);
    vm.lockVault(std::nullopt);
    flushSaves();

    clock->advance(std::chrono::hours(24 * 29));
    unlock();
    ASSERT_TRUE(vm.isUnlocked());
    EXPECT_EQ(vm.trashedCount(), 1);
    EXPECT_EQ(logMessages("trash").front(), "Auto-purged 1 trashed items older than 30 days");
    EXPECT_EQ(logMessages("vault").front(), "Vault unlocked (2 items)");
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
    auto oldKey = vm.currentSessionKey();
    auto hold = vm.persistenceCoordinator().holdSaves();
    vm.upsertItem(makeLogin("Before"));
    vm.rotateMasterPassword("correct horse", "battery staple");
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return vm.currentSessionKey() != oldKey; }));
    EXPECT_TRUE(oldKey->isZeroized());
    EXPECT_EQ(vm.toastMessage(), "Master password & recovery key rotated");
    EXPECT_TRUE(vm.generatedRecoveryKey().has_value());
    flushSaves();
    EXPECT_THROW((void)readVaultFile("correct horse"), VaultCryptoError);
    EXPECT_TRUE(fileHasItem("battery staple", "Before"));

    // An edit made while the rotation works is written under the new password, never the old one, and the
    // refused save under the retired key is no error for the user.
    int errorToasts = 0;
    QObject::connect(&vm, &KeloStudioViewModel::toastIsErrorChanged, [&] { errorToasts += vm.toastIsError() ? 1 : 0; });
    oldKey = vm.currentSessionKey();
    hold = vm.persistenceCoordinator().holdSaves();
    vm.rotateMasterPassword("battery staple", "third one");
    vm.upsertItem(makeLogin("During"));
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return vm.currentSessionKey() != oldKey; }));
    flushSaves();
    QCoreApplication::processEvents();
    flushSaves();
    EXPECT_THROW((void)readVaultFile("battery staple"), VaultCryptoError);
    EXPECT_TRUE(fileHasItem("third one", "Before"));
    EXPECT_TRUE(fileHasItem("third one", "During"));
    EXPECT_EQ(errorToasts, 0);
}

// Every order of a rotation, an edit and a lock: the edit is on disk under the new password, the recovery key the
// user held still resets the vault, and the new key comes back at the next unlock until "I Saved It".
TEST_F(KeloStudioSessionTest, ALockDuringOrJustAfterARotationLosesNeitherTheEditNorARecoveryKey)
{
    enum class Order {
        // The edit and the lock while the rotation still re-seals the file: the lock waits for it.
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
        const bool holdRotation = order != Order::editAndLockBeforeTheResultArrives;
        passwordChangeStep = [&gate, holdRotation](VaultRecoveryCommit::Step step) {
            if (holdRotation && step == VaultRecoveryCommit::Step::beforeReplacingVault) {
                gate.wait();
            }
        };
        KeloStudioViewModel& vm = makeModel();
        vm.setActiveVaultURL(vaultFolder / ("order" + std::to_string(static_cast<int>(order)) + ".vornvault"));
        createVault();
        const std::string heldKey(vm.generatedRecoveryKey()->view());
        vm.upsertItem(makeLogin("Before"));
        int errorToasts = 0;
        QObject::connect(&vm, &KeloStudioViewModel::toastIsErrorChanged,
                         [&] { errorToasts += vm.toastIsError() ? 1 : 0; });
        const auto oldKey = vm.currentSessionKey();

        vm.rotateMasterPassword("correct horse", "battery staple");
        std::thread opener;
        if (holdRotation) {
            ASSERT_TRUE(waitUntil([&] { return gate.waitingCount() == 1; }));
            if (order == Order::editAndLockWhileRotating) {
                vm.upsertItem(makeLogin("Meanwhile"));
            }
            // The lock below blocks until the rotation is done; the gate opens whether or not it waits yet.
            opener = std::thread([&gate] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                gate.open();
            });
        } else {
            // No events are processed here, so the rotation's result stays queued.
            for (int i = 0; i < 60'000 && !oldKey->isZeroized(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(oldKey->isZeroized()) << "the rotation never finished";
            vm.upsertItem(makeLogin("Meanwhile"));
        }
        vm.lockVault(std::string("toolbar button"));
        if (opener.joinable()) {
            opener.join();
        }
        flushSaves();
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        flushSaves();

        EXPECT_FALSE(vm.isUnlocked());
        EXPECT_FALSE(vm.isRotatingMasterPassword());
        EXPECT_EQ(errorToasts, 0);
        EXPECT_THROW((void)readVaultFile("correct horse"), VaultCryptoError);
        EXPECT_TRUE(fileHasItem("battery staple", "Before"));
        EXPECT_EQ(fileHasItem("battery staple", "Meanwhile"), order != Order::lockWhileRotating);
        EXPECT_TRUE(keyResetsVaultCopy(heldKey)) << "the key the user held";

        // The new key was never shown in the closed session: the next unlock shows it, until it is confirmed.
        unlock("battery staple");
        ASSERT_TRUE(vm.isUnlocked());
        ASSERT_TRUE(vm.generatedRecoveryKey().has_value());
        const std::string newKey(vm.generatedRecoveryKey()->view());
        EXPECT_NE(newKey, heldKey);
        EXPECT_TRUE(keyResetsVaultCopy(newKey)) << "the new key";
        vm.lockVault(std::nullopt);
        unlock("battery staple");
        ASSERT_TRUE(vm.generatedRecoveryKey().has_value());
        EXPECT_EQ(std::string(vm.generatedRecoveryKey()->view()), newKey);

        vm.confirmRecoveryKeySaved();
        EXPECT_FALSE(vm.generatedRecoveryKey().has_value());
        EXPECT_FALSE(keyResetsVaultCopy(heldKey)) << "confirmed: the old key is retired";
        EXPECT_TRUE(keyResetsVaultCopy(newKey));
        vm.lockVault(std::nullopt);
        unlock("battery staple");
        EXPECT_FALSE(vm.generatedRecoveryKey().has_value());
        model.reset();
    }
}

TEST_F(KeloStudioSessionTest, TheDemoBannerReturnsAtEveryUnlockWithTheDemoPasswordUntilItIsRotated)
{
    KeloStudioViewModel& vm = makeModel();
    vm.createInstantDemoVault();
    ASSERT_TRUE(waitUntil([&] { return vm.isUnlocked() || vm.lockErrorMessage().has_value(); }));
    const std::string demo = vm.demoVaultPassword();
    EXPECT_EQ(vm.demoPasswordBanner(), demo);
    vm.setDemoPasswordBanner(std::nullopt); // the banner closed
    vm.lockVault(std::nullopt);
    unlock(demo);
    ASSERT_TRUE(vm.isUnlocked());
    EXPECT_EQ(vm.demoPasswordBanner(), demo);

    const auto key = vm.currentSessionKey();
    vm.rotateMasterPassword(demo, "my own secret");
    ASSERT_TRUE(waitUntil([&] { return vm.currentSessionKey() != key; }));
    EXPECT_FALSE(vm.demoPasswordBanner().has_value());
    vm.lockVault(std::nullopt);
    unlock("my own secret");
    ASSERT_TRUE(vm.isUnlocked());
    EXPECT_FALSE(vm.demoPasswordBanner().has_value());
}

TEST_F(KeloStudioSessionTest, ALockBeforeSleepReturnsWithThePendingSaveWrittenAndTheKeyWiped)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    const auto key = vm.currentSessionKey();
    vm.upsertItem(makeLogin("Pending"));
    vm.lockVaultBeforeSleep("system sleep");
    // Nothing processed or awaited since: the wipe happened inside the call.
    EXPECT_TRUE(key->isZeroized());
    EXPECT_FALSE(vm.isUnlocked());
    EXPECT_TRUE(fileHasItem("correct horse", "Pending"));
    EXPECT_EQ(logMessages("security").front(), "Vault locked (system sleep)");
}

TEST_F(KeloStudioSessionTest, AFailedSaveNamesTheItemThatBlocksItEveryTime)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    VaultItem broken = makeLogin("Mail \xff account");
    vm.upsertItem(broken);
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return vm.toastIsError(); }));
    const std::string expected = "Not saved: the item \u201cMail \ufffd account\u201d holds text that is not valid UTF-8 "
                                 "(title). Edit or delete it, and the vault saves again.";
    EXPECT_EQ(vm.toastMessage(), expected);

    // A later, unrelated save fails for the same item and says so again.
    vm.setToastMessage(std::nullopt);
    vm.upsertItem(makeLogin("Unrelated"));
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return vm.toastMessage().has_value(); }));
    EXPECT_EQ(vm.toastMessage(), expected);

    // Mended, the vault saves again with everything.
    broken.title = "Mail account";
    vm.upsertItem(broken);
    flushSaves();
    EXPECT_TRUE(fileHasItem("correct horse", "Mail account"));
    EXPECT_TRUE(fileHasItem("correct horse", "Unrelated"));
}

TEST_F(KeloStudioSessionTest, RotationRefusesAnEmptyPasswordAndAWrongCurrentOne)
{
    KeloStudioViewModel& vm = makeModel();
    vm.rotateMasterPassword("a", "b");
    EXPECT_FALSE(vm.toastMessage().has_value());

    createVault();
    vm.rotateMasterPassword("correct horse", "");
    EXPECT_EQ(vm.toastMessage(), "New master password cannot be empty.");
    EXPECT_TRUE(vm.toastIsError());

    const auto key = vm.currentSessionKey();
    vm.rotateMasterPassword("not it", "battery staple");
    ASSERT_TRUE(waitUntil([&] { return vm.toastMessage() != "New master password cannot be empty."; }));
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_EQ(vm.currentSessionKey(), key);
    EXPECT_FALSE(key->isZeroized());
    EXPECT_NO_THROW((void)readVaultFile("correct horse"));
}

TEST_F(KeloStudioSessionTest, RecoveryResetsThePasswordAndOpensTheVault)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    vm.upsertItem(makeLogin("Kept"));
    const std::string recoveryKey(vm.generatedRecoveryKey()->view());
    vm.lockVault(std::nullopt);
    flushSaves();

    std::optional<std::pair<bool, std::optional<std::string>>> answer;
    const auto record = [&](bool ok, std::optional<std::string> message) { answer.emplace(ok, std::move(message)); };

    vm.recoverVaultWithRecoveryKey("   ", "new pw", record);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::make_pair(false, std::optional<std::string>("Enter your VORN-XXXX recovery key.")));
    answer.reset();
    vm.recoverVaultWithRecoveryKey(recoveryKey, "", record);
    EXPECT_EQ(*answer, std::make_pair(false, std::optional<std::string>("Enter a new master password.")));
    answer.reset();

    vm.recoverVaultWithRecoveryKey("VORN-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA", "new pw", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    EXPECT_FALSE(vm.isUnlocked());
    answer.reset();

    vm.recoverVaultWithRecoveryKey(recoveryKey, "new pw", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->first) << answer->second.value_or("");
    EXPECT_TRUE(vm.isUnlocked());
    ASSERT_TRUE(vm.generatedRecoveryKey().has_value());
    EXPECT_NE(std::string(vm.generatedRecoveryKey()->view()), recoveryKey);
    EXPECT_EQ(logMessages("security").front(), "Recovered vault via offline recovery keyslot");
    EXPECT_TRUE(fileHasItem("new pw", "Kept"));
    EXPECT_THROW((void)readVaultFile("correct horse"), VaultCryptoError);
}

TEST_F(KeloStudioSessionTest, RegeneratingTheRecoveryKeyNeedsAnOpenVaultAndTheRightPassword)
{
    KeloStudioViewModel& vm = makeModel();
    std::optional<std::pair<bool, std::optional<std::string>>> answer;
    const auto record = [&](bool ok, std::optional<std::string> message) { answer.emplace(ok, std::move(message)); };
    vm.regenerateRecoveryKey("something", record);
    EXPECT_EQ(*answer, std::make_pair(false, std::optional<std::string>("Enter your current master password.")));
    answer.reset();

    createVault();
    vm.setGeneratedRecoveryKey(std::nullopt);
    vm.regenerateRecoveryKey("wrong", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    EXPECT_FALSE(vm.generatedRecoveryKey().has_value());
    answer.reset();

    vm.regenerateRecoveryKey("correct horse", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->first);
    ASSERT_TRUE(vm.generatedRecoveryKey().has_value());
    const std::string fresh(vm.generatedRecoveryKey()->view());
    vm.lockVault(std::nullopt);
    EXPECT_FALSE(vm.generatedRecoveryKey().has_value());

    answer.reset();
    vm.recoverVaultWithRecoveryKey(fresh, "after regen", record);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->first) << answer->second.value_or("");
}

TEST_F(KeloStudioSessionTest, InstantDemoVaultOpensWithThePasswordSetting)
{
    KeloStudioViewModel& vm = makeModel();
    EXPECT_EQ(vm.demoVaultPassword(), KeloStudioViewModel::defaultDemoVaultPassword());
    EXPECT_EQ(KeloStudioViewModel::defaultDemoVaultPassword().size(), 13u);
    vm.setDemoVaultPassword("my own demo pw");
    vm.createInstantDemoVault();
    ASSERT_TRUE(waitUntil([&] { return vm.isUnlocked() || vm.lockErrorMessage().has_value(); }));
    ASSERT_TRUE(vm.isUnlocked());
    EXPECT_EQ(vm.demoPasswordBanner(), "my own demo pw");
    EXPECT_EQ(vm.document().vaultName, "VornKelo Developer Demo Vault");
    EXPECT_GT(vm.activeItemCount(), 0);
    EXPECT_EQ(vm.toastMessage(), "Demo Vault created & encrypted (AES-256-GCM)");
    EXPECT_NO_THROW((void)readVaultFile("my own demo pw"));
    vm.lockVault(std::nullopt);
    EXPECT_FALSE(vm.demoPasswordBanner().has_value());
}

TEST_F(KeloStudioSessionTest, PersistWhileLockedDoesNothing)
{
    KeloStudioViewModel& vm = makeModel();
    const auto before = vm.document().updatedAt;
    clock->advance(1h);
    vm.persistVault(true);
    EXPECT_EQ(vm.document().updatedAt, before);
    EXPECT_FALSE(std::filesystem::exists(vm.activeVaultURL()));
}

} // namespace
