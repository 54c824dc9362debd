/*
 * Checks how the view model keeps its stored settings in step with vault files, idle locking and
 * fingerprint unlock, calling the model directly. Time and timers are moved by hand: advancing the
 * clock changes the idle time, and firing the timer runs the check that acts on it. Fingerprint
 * probes, enrolment and keyring removal answer later, so tests wait on a condition before reading
 * their results. What is on disk is read after the model has been destroyed, because that waits
 * for the writer.
 */
#include "KeloStudioViewModelFixture.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>


namespace {

using namespace std::chrono_literals;

class KeloStudioSettingsTest : public KeloStudioViewModelFixture {
protected:
    void writeSettings(const KeloSettings& settings) { settingsStore->save(settings); }
};

TEST_F(KeloStudioSettingsTest, RecentVaultsAreStandardisedDeduplicatedAndCapped)
{
    const std::filesystem::path active = "/data/a/v.vornvault";
    // The active vault goes first. Then "/data/b.vornvault" is kept, "/data/a/./v.vornvault" turns
    // into the active path and is dropped, the second b is a repeat, the empty string is skipped
    // and "/data/x/../c.vornvault" becomes "/data/c.vornvault": three entries in all.
    const auto list = KeloStudioViewModel::normalizeRecentVaultURLs(
        {"/data/b.vornvault", "/data/a/./v.vornvault", "/data/b.vornvault", "", "/data/x/../c.vornvault"}, active);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], active);
    EXPECT_EQ(list[1], std::filesystem::path("/data/b.vornvault"));
    EXPECT_EQ(list[2], std::filesystem::path("/data/c.vornvault"));

    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back("/data/v" + std::to_string(i) + ".vornvault");
    }
    const auto capped = KeloStudioViewModel::normalizeRecentVaultURLs(twelve, active);
    // The limit of eight counts the active vault: it takes the first place, v0 to v6 take the
    // other seven, and v7 to v11 fall off the end.
    ASSERT_EQ(capped.size(), 8u);
    EXPECT_EQ(capped[0], active);
    EXPECT_EQ(capped[7], std::filesystem::path("/data/v6.vornvault"));
}

TEST_F(KeloStudioSettingsTest, StartsOnTheStoredActiveVaultEvenWhenItIsMissing)
{
    KeloSettings settings;
    settings.activeVaultPath = (vaultFolder / "elsewhere.vornvault").string();
    // The active path is stored second, so finding it first below shows that the model reorders
    // the list it loads.
    settings.recentVaultPaths = {(vaultFolder / "one.vornvault").string(), *settings.activeVaultPath};
    writeSettings(settings);
    KeloStudioViewModel& vm = makeModel();
    EXPECT_EQ(vm.activeVaultURL(), vaultFolder / "elsewhere.vornvault");
    EXPECT_FALSE(vm.vaultExists());
    ASSERT_EQ(vm.recentVaultURLs().size(), 2u);
    EXPECT_EQ(vm.recentVaultURLs()[0], vaultFolder / "elsewhere.vornvault");
    EXPECT_EQ(vm.recentVaultURLs()[1], vaultFolder / "one.vornvault");
}

TEST_F(KeloStudioSettingsTest, ALanguageNeverChosenFollowsTheSystemWithoutRewritingTheFile)
{
    KeloSettings settings;
    settings.language = VornLanguage::tr;
    writeSettings(settings);
    ASSERT_TRUE(VornLanguages::isFollowingSystem());
    KeloStudioViewModel& vm = makeModel();
    EXPECT_EQ(vm.language(), VornLanguages::current());
    EXPECT_EQ(vm.settings().language, VornLanguages::current());
    EXPECT_NE(vm.language(), VornLanguage::tr);
    model.reset();
    // Running in the system's language is not a choice to be saved, so the stored Turkish survives
    // the whole life of the model.
    EXPECT_EQ(settingsStore->load().language, VornLanguage::tr);
}

TEST_F(KeloStudioSettingsTest, TerminationLocksWithItsReasonAndRemovesTheTile)
{
    KeloStudioPorts p = ports();
    const auto tile = p.telemetryBus->liveTilePath(VornSuiteApp::vornKelo);
    model = std::make_unique<KeloStudioViewModel>(store, settingsStore, p);
    std::filesystem::create_directories(tile.parent_path());
    VornTestFiles::writeText(tile, "{}");
    // The model stays alive after this call, so the removed tile and the log entry come from here
    // and not from the destructor.
    model->prepareForTermination();
    EXPECT_FALSE(std::filesystem::exists(tile));
    EXPECT_EQ(logMessages("security").front(), "Vault locked (app termination)");

    // A lock without a reason writes nothing.
    model->lockVault(std::nullopt);
    EXPECT_EQ(logMessages("security").size(), 1u);
}

TEST_F(KeloStudioSettingsTest, PersistSettingsWritesPathsCallsTheDockCallbackAndTheLastSaveWins)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    std::vector<bool> dockCalls;
    vm.setOnHideDockIconChanged([&](bool hide) { dockCalls.push_back(hide); });
    for (int minutes = 1; minutes <= 40; ++minutes) {
        KeloSettings edited = vm.settings();
        edited.autoLockMinutes = minutes;
        edited.hideDockIcon = minutes % 2 == 0;
        vm.setSettings(edited);
        vm.persistSettings();
    }
    model.reset(); // waits for the writer
    const KeloSettings onDisk = settingsStore->load();
    // However the forty saves are carried out in the background, the one handed over last must be
    // the one left on disk.
    EXPECT_EQ(onDisk.autoLockMinutes, 40);
    EXPECT_EQ(onDisk.activeVaultPath, store->defaultVaultURL().string());
    EXPECT_EQ(onDisk.recentVaultPaths, std::vector<std::string>{store->defaultVaultURL().string()});
    ASSERT_EQ(dockCalls.size(), 40u);
    EXPECT_TRUE(dockCalls.back());
}

TEST_F(KeloStudioSettingsTest, APathWithNoVaultIsRecordedOnlyOnceAVaultIsCreatedThere)
{
    const std::filesystem::path first = store->defaultVaultURL();
    const std::filesystem::path missing = vaultFolder / "missing.vornvault";
    // Destroys the model, so a reference taken from makeModel() would dangle afterwards. That is
    // why this test goes through the model pointer and calls makeModel() again after each use.
    const auto expectOnDisk = [&](const std::filesystem::path& active, const std::vector<std::string>& recent) {
        model.reset(); // waits for the writer
        const KeloSettings onDisk = settingsStore->load();
        EXPECT_EQ(onDisk.activeVaultPath, active.string());
        EXPECT_EQ(onDisk.recentVaultPaths, recent);
    };
    makeModel();
    createVault();
    model->lockVault(std::nullopt);

    // A second start names a file with no vault: the create form shows, nothing is recorded, not even by a
    // later settings change.
    model->switchVaultFile(missing);
    EXPECT_EQ(model->activeVaultURL(), missing);
    EXPECT_FALSE(model->vaultExists());
    EXPECT_EQ(model->recentVaultURLs(), std::vector<std::filesystem::path>{first});
    // Saving any setting writes the vault paths too, so this would put the missing path on disk if
    // the model had recorded it at the switch.
    model->setLanguage(VornLanguage::tr);
    expectOnDisk(first, {first.string()});

    // Created there: now it is the active vault and the most recent one.
    makeModel();
    EXPECT_EQ(model->activeVaultURL(), first);
    model->switchVaultFile(missing);
    createVault();
    // The new vault goes to the front and the earlier one stays behind it.
    expectOnDisk(missing, {missing.string(), first.string()});

    // Switching back to an existing vault records it at once.
    makeModel();
    model->switchVaultFile(first);
    // The two entries swap places; going back to a known vault adds no third one.
    expectOnDisk(first, {first.string(), missing.string()});
}

TEST_F(KeloStudioSettingsTest, SetLanguageStoresItAndTextsFollow)
{
    KeloStudioViewModel& vm = makeModel();
    vm.setLanguage(VornLanguage::tr);
    EXPECT_EQ(vm.language(), VornLanguage::tr);
    EXPECT_EQ(vm.settings().language, VornLanguage::tr);
    EXPECT_EQ(vm.t("Yes", "Evet"), "Evet");
    vm.unlockVault("");
    EXPECT_EQ(vm.lockErrorMessage(), "Ana parolanızı girin.");
    model.reset();
    EXPECT_EQ(settingsStore->load().language, VornLanguage::tr);
    // The language is shared by the whole process, so it is put back for the tests that follow.
    VornLanguages::setCurrent(VornLanguage::en);
}

TEST_F(KeloStudioSettingsTest, AutoLockLocksAtTheFirstCheckAfterTheIdleTime)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    EXPECT_EQ(timers->liveCount(KeloStudioViewModel::autoLockCheckInterval), 1);

    // One second short of the limit of five minutes, so the check that is fired next must leave
    // the vault open.
    clock->advance(4min + 59s);
    timers->fire(KeloStudioViewModel::autoLockCheckInterval);
    EXPECT_TRUE(vm.isUnlocked());

    // A copy counts as activity; browsing does not.
    vm.copySecret("s3cret", "Password");
    // The copy restarted the idle time at 4:59. Four minutes and then one more make exactly five,
    // so the lock comes at the limit itself, not only past it. If the search or the new
    // destination counted as activity, only one minute would have been idle.
    clock->advance(4min);
    vm.setSearchQuery("anything");
    vm.setDestination(KeloSidebarDestination::favorites());
    clock->advance(1min);
    timers->fire(KeloStudioViewModel::autoLockCheckInterval);
    EXPECT_FALSE(vm.isUnlocked());
    EXPECT_EQ(logMessages("security").front(), "Vault locked (idle timeout (5m))");
    // Locking also ends the timer, as there is nothing left to lock.
    EXPECT_EQ(timers->liveCount(KeloStudioViewModel::autoLockCheckInterval), 0);
}

TEST_F(KeloStudioSettingsTest, ChangingTheIdleLimitReplacesTheTimerAndZeroTurnsItOff)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    clock->advance(3min);
    KeloSettings edited = vm.settings();
    edited.autoLockMinutes = 0;
    vm.setSettings(edited);
    vm.persistSettings();
    EXPECT_EQ(timers->liveCount(KeloStudioViewModel::autoLockCheckInterval), 0);
    clock->advance(1h);
    EXPECT_TRUE(vm.isUnlocked());

    // A new limit does not restart the idle time. Three minutes and an hour have passed since the
    // vault was created, so the first check under the limit of two minutes locks.
    edited.autoLockMinutes = 2;
    vm.setSettings(edited);
    vm.persistSettings();
    EXPECT_EQ(timers->liveCount(KeloStudioViewModel::autoLockCheckInterval), 1);
    timers->fire(KeloStudioViewModel::autoLockCheckInterval);
    EXPECT_FALSE(vm.isUnlocked());
    EXPECT_EQ(logMessages("security").front(), "Vault locked (idle timeout (2m))");

    // A limit too large for seconds never locks and never overflows.
    unlock();
    // Turning this many minutes into seconds would overflow 64 bits, and a wrapped, negative limit
    // would lock at the first check. A year of idle time must still leave the vault open.
    edited.autoLockMinutes = std::numeric_limits<std::int64_t>::max();
    vm.setSettings(edited);
    vm.persistSettings();
    clock->advance(24h * 365);
    timers->fire(KeloStudioViewModel::autoLockCheckInterval);
    EXPECT_TRUE(vm.isUnlocked());
}

TEST_F(KeloStudioSettingsTest, BiometricProbeReportsAvailabilityAndEnrolmentOfTheActiveVault)
{
    KeloStudioViewModel& vm = makeModel();
    // The probe answers in the background, so availability is not known as soon as the model is
    // built.
    ASSERT_TRUE(waitUntil([&] { return vm.touchIDAvailable(); }));
    EXPECT_FALSE(vm.touchIDEnrolledForVault());

    createVault();
    std::optional<bool> enrolled;
    vm.enrollTouchID("correct horse", [&](bool ok, std::optional<std::string>) { enrolled = ok; });
    ASSERT_TRUE(waitUntil([&] { return enrolled.has_value(); }));
    EXPECT_TRUE(*enrolled);
    EXPECT_TRUE(vm.touchIDEnrolledForVault());
    EXPECT_TRUE(vm.settings().enableTouchID);

    // Another vault has no item; a probe of it never reports the first vault's item.
    vm.switchVaultFile(vaultFolder / "b.vornvault");
    // Read before any event is processed: the switch itself has to clear the enrolment, without
    // waiting for the new vault's probe.
    EXPECT_FALSE(vm.touchIDEnrolledForVault());
    // Gives a late answer about the first vault the chance to arrive; it must not mark the second
    // vault as enrolled.
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return vm.touchIDAvailable(); }));
    EXPECT_FALSE(vm.touchIDEnrolledForVault());

    // Set before the switch, because switching vaults is what starts the next probe.
    presence->available = false;
    vm.switchVaultFile(store->defaultVaultURL());
    ASSERT_TRUE(waitUntil([&] { return !vm.touchIDAvailable(); }));
    // Nothing has removed the first vault's item, but without an available sensor it does not
    // count as enrolled.
    EXPECT_FALSE(vm.touchIDEnrolledForVault());
}

TEST_F(KeloStudioSettingsTest, FingerprintUnlockEnrolDisable)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    // The outer optional tells "no answer yet" from an answer of false, which the waits below
    // depend on.
    std::optional<std::pair<bool, std::optional<std::string>>> answer;
    vm.enrollTouchID("wrong", [&](bool ok, std::optional<std::string> m) { answer.emplace(ok, m); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    // Without the reset the next wait would end at once on the refusal of the wrong password.
    answer.reset();
    vm.enrollTouchID("correct horse", [&](bool ok, std::optional<std::string> m) { answer.emplace(ok, m); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->first);

    vm.lockVault(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return vm.touchIDAvailable(); }));
    vm.unlockWithTouchID();
    // Either outcome ends the wait, so a failed unlock shows up in the next check and not as a
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return vm.isUnlocked() || vm.lockErrorMessage().has_value(); }));
    EXPECT_TRUE(vm.isUnlocked());

    vm.lockVault(std::nullopt);
    presence->answer = VornPresenceCheck::Outcome::declined;
    vm.unlockWithTouchID();
    ASSERT_TRUE(waitUntil([&] { return vm.lockErrorMessage().has_value(); }));
    EXPECT_FALSE(vm.isUnlocked());
    // A declined fingerprint has to end the attempt as well, or the model would go on reporting an
    // unlock in progress.
    EXPECT_FALSE(vm.isUnlocking());

    vm.disableTouchID();
    EXPECT_FALSE(vm.touchIDEnrolledForVault());
    EXPECT_FALSE(vm.settings().enableTouchID);
    // The confirmation comes only once the keyring no longer holds the item.
    EXPECT_NE(vm.toastMessage(), "Fingerprint unlock disabled & keyring entry removed");
    ASSERT_TRUE(waitUntil([&] { return vm.toastMessage() == "Fingerprint unlock disabled & keyring entry removed"; }));
    // Asks the keyring itself, since the toast shows only what the model believes.
    EXPECT_FALSE(keychain->contains(VaultBiometricUnlock::keychainService,
                                    VaultBiometricUnlock::biometricAccountKey(vm.activeVaultURL())));
}

// A keyring that refuses to delete anything, as a locked or broken one does.
class StickyKeychain final : public VornKeychain {
public:
    void save(std::string_view secret, std::string_view service, std::string_view account) override
    {
        m_inner.save(secret, service, account);
    }
    std::optional<VornSecureBuffer> load(std::string_view service, std::string_view account) override
    {
        return m_inner.load(service, account);
    }
    // Does nothing and has no way to say so, as it returns void and cannot throw. A caller learns
    // that the item is still there only by asking contains() afterwards.
    void remove(std::string_view, std::string_view) noexcept override {}
    bool contains(std::string_view service, std::string_view account) noexcept override
    {
        return m_inner.contains(service, account);
    }

private:
    // Saving, loading and looking up go to a working keyring in memory, so enrolment succeeds and
    // leaves an item that cannot be removed.
    VornMemoryKeychain m_inner;
};

TEST_F(KeloStudioSettingsTest, DisablingFingerprintUnlockSaysRemovedOnlyWhenTheItemIsGone)
{
    auto sticky = std::make_shared<StickyKeychain>();
    KeloStudioPorts p = ports();
    p.keychain = sticky;
    model = std::make_unique<KeloStudioViewModel>(store, settingsStore, p);
    KeloStudioViewModel& vm = *model;
    createVault();
    std::optional<bool> enrolled;
    vm.enrollTouchID("correct horse", [&](bool ok, std::optional<std::string>) { enrolled = ok; });
    ASSERT_TRUE(waitUntil([&] { return enrolled.has_value(); }));
    ASSERT_TRUE(*enrolled);

    vm.disableTouchID();
    ASSERT_TRUE(waitUntil([&] { return vm.toastIsError(); }));
    EXPECT_EQ(vm.toastMessage(), "Fingerprint unlock is off, but its keyring entry could not be removed.");
    // The setting stays off although the item is still in the keyring: a failed removal does not
    // turn fingerprint unlock back on.
    EXPECT_FALSE(vm.settings().enableTouchID);
}

} // namespace
