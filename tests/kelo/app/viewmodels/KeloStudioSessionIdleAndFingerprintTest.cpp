/*
 * Drives a complete view model with a clock and timers moved by hand, to check when an idle
 * session locks and how fingerprint unlock is enrolled, used, refused and disabled. Biometric
 * probes, enrolment and keyring removal finish in the background, so the tests wait for a
 * published value or a callback before they judge the outcome. Moving the clock and firing the
 * idle check are separate steps, and both are needed for a lock.
 */
#include "KeloStudioViewModelFixture.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"

namespace {

using namespace std::chrono_literals;

class KeloStudioSessionIdleAndFingerprintTest : public KeloStudioViewModelFixture { };

TEST_F(KeloStudioSessionIdleAndFingerprintTest, AutoLockLocksAtTheFirstCheckAfterTheIdleTime)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    // Opening the vault starts exactly one repeating check, and the lock at the end of the test
    // has to take it away again.
    EXPECT_EQ(timers->liveCount(KeloStudioSession::autoLockCheckInterval), 1);

    // One second short of the five-minute limit, so this check has to leave the vault open.
    clock->advance(4min + 59s);
    timers->fire(KeloStudioSession::autoLockCheckInterval);
    EXPECT_TRUE(vm.session().isUnlocked());

    // A copy counts as activity; browsing does not.
    vm.context().copySecret("s3cret", "Password");
    clock->advance(4min);
    vm.items().setSearchQuery("anything");
    vm.items().setDestination(KeloSidebarDestination::favorites());
    // Now five minutes have passed since the copy but only one since the browsing. A lock here
    // shows that browsing did not restart the count, and that reaching the limit exactly is
    // enough.
    clock->advance(1min);
    timers->fire(KeloStudioSession::autoLockCheckInterval);
    EXPECT_FALSE(vm.session().isUnlocked());
    EXPECT_EQ(logMessages("security").front(), "Vault locked (idle timeout (5m))");
    EXPECT_EQ(timers->liveCount(KeloStudioSession::autoLockCheckInterval), 0);
}

TEST_F(KeloStudioSessionIdleAndFingerprintTest, ChangingTheIdleLimitReplacesTheTimerAndZeroTurnsItOff)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    clock->advance(3min);
    KeloSettings edited = vm.settingsAndLinks().settings();
    edited.autoLockMinutes = 0;
    vm.settingsAndLinks().setSettings(edited);
    vm.settingsAndLinks().persistSettings();
    // Zero removes the timer itself, so no later check can read a limit of zero as already
    // exceeded.
    EXPECT_EQ(timers->liveCount(KeloStudioSession::autoLockCheckInterval), 0);
    clock->advance(1h);
    EXPECT_TRUE(vm.session().isUnlocked());

    edited.autoLockMinutes = 2;
    vm.settingsAndLinks().setSettings(edited);
    vm.settingsAndLinks().persistSettings();
    EXPECT_EQ(timers->liveCount(KeloStudioSession::autoLockCheckInterval), 1);
    // Changing settings is not activity: 63 minutes have passed since the vault was created, so
    // the first check of the new timer is already past two minutes.
    timers->fire(KeloStudioSession::autoLockCheckInterval);
    EXPECT_FALSE(vm.session().isUnlocked());
    EXPECT_EQ(logMessages("security").front(), "Vault locked (idle timeout (2m))");

    // A limit too large for seconds never locks and never overflows.
    unlock();
    // Turning this many minutes into seconds multiplies by 60, which does not fit in 64 bits; a
    // wrapped negative limit would lock at the very next check.
    edited.autoLockMinutes = std::numeric_limits<std::int64_t>::max();
    vm.settingsAndLinks().setSettings(edited);
    vm.settingsAndLinks().persistSettings();
    clock->advance(24h * 365);
    timers->fire(KeloStudioSession::autoLockCheckInterval);
    EXPECT_TRUE(vm.session().isUnlocked());
}

TEST_F(KeloStudioSessionIdleAndFingerprintTest, BiometricProbeReportsAvailabilityAndEnrolmentOfTheActiveVault)
{
    KeloStudioViewModel& vm = makeModel();
    ASSERT_TRUE(waitUntil([&] { return vm.session().unlockMethods().touchIDAvailable(); }));
    EXPECT_FALSE(vm.session().unlockMethods().touchIDEnrolledForVault());

    createVault();
    std::optional<bool> enrolled;
    vm.session().enrollTouchID("correct horse", [&](bool ok, std::optional<std::string>) { enrolled = ok; });
    ASSERT_TRUE(waitUntil([&] { return enrolled.has_value(); }));
    EXPECT_TRUE(*enrolled);
    EXPECT_TRUE(vm.session().unlockMethods().touchIDEnrolledForVault());
    EXPECT_TRUE(vm.settingsAndLinks().settings().enableTouchID);

    // Another vault has no item; a probe of it never reports the first vault's item.
    vm.vaultFiles().switchVaultFile(vaultFolder / "b.vornvault");
    // Checked before any event is processed: the switch itself has to clear the flag, without
    // waiting for the new probe.
    EXPECT_FALSE(vm.session().unlockMethods().touchIDEnrolledForVault());
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return vm.session().unlockMethods().touchIDAvailable(); }));
    EXPECT_FALSE(vm.session().unlockMethods().touchIDEnrolledForVault());

    presence->available = false;
    // This vault was enrolled above, yet without a usable sensor it must not be reported as
    // enrolled.
    vm.vaultFiles().switchVaultFile(store->defaultVaultURL());
    ASSERT_TRUE(waitUntil([&] { return !vm.session().unlockMethods().touchIDAvailable(); }));
    EXPECT_FALSE(vm.session().unlockMethods().touchIDEnrolledForVault());
}

TEST_F(KeloStudioSessionIdleAndFingerprintTest, FingerprintUnlockEnrolDisable)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    // The outer optional tells "not answered yet" from "answered with a failure"; it is reset
    // before each new request.
    std::optional<std::pair<bool, std::optional<std::string>>> answer;
    vm.session().enrollTouchID("wrong", [&](bool ok, std::optional<std::string> m) { answer.emplace(ok, m); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    answer.reset();
    vm.session().enrollTouchID("correct horse", [&](bool ok, std::optional<std::string> m) { answer.emplace(ok, m); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->first);

    vm.session().lockVault(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return vm.session().unlockMethods().touchIDAvailable(); }));
    vm.session().unlockWithTouchID();
    // Waiting for either outcome lets a refused unlock fail the next check at once instead of
    // running into the timeout.
    ASSERT_TRUE(waitUntil([&] { return vm.session().isUnlocked() || vm.session().lockErrorMessage().has_value(); }));
    EXPECT_TRUE(vm.session().isUnlocked());

    vm.session().lockVault(std::nullopt);
    presence->answer = VornPresenceCheck::Outcome::declined;
    vm.session().unlockWithTouchID();
    ASSERT_TRUE(waitUntil([&] { return vm.session().lockErrorMessage().has_value(); }));
    EXPECT_FALSE(vm.session().isUnlocked());
    // A declined fingerprint has to end the attempt too, or the session would stay busy.
    EXPECT_FALSE(vm.session().isUnlocking());

    vm.session().disableTouchID();
    EXPECT_FALSE(vm.session().unlockMethods().touchIDEnrolledForVault());
    EXPECT_FALSE(vm.settingsAndLinks().settings().enableTouchID);
    // The confirmation comes only once the keyring no longer holds the item.
    EXPECT_NE(vm.context().toastMessage(), "Fingerprint unlock disabled & keyring entry removed");
    ASSERT_TRUE(waitUntil(
        [&] { return vm.context().toastMessage() == "Fingerprint unlock disabled & keyring entry removed"; }));
    EXPECT_FALSE(keychain->contains(VaultBiometricUnlock::keychainService,
                                    VaultBiometricUnlock::biometricAccountKey(vm.vaultFiles().activeVaultURL())));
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
    // Being noexcept and without a result, a removal cannot report failure; the caller learns of
    // it only by asking contains afterwards.
    void remove(std::string_view, std::string_view) noexcept override { }
    bool contains(std::string_view service, std::string_view account) noexcept override
    {
        return m_inner.contains(service, account);
    }

private:
    VornMemoryKeychain m_inner;
};

TEST_F(KeloStudioSessionIdleAndFingerprintTest, DisablingFingerprintUnlockSaysRemovedOnlyWhenTheItemIsGone)
{
    auto sticky = std::make_shared<StickyKeychain>();
    KeloStudioPorts p = ports();
    p.keychain = sticky;
    // Built by hand because the keyring has to be in the ports before construction. It is stored
    // in the fixture's model, which createVault works on.
    model = std::make_unique<KeloStudioViewModel>(store, settingsStore, p);
    KeloStudioViewModel& vm = *model;
    createVault();
    std::optional<bool> enrolled;
    vm.session().enrollTouchID("correct horse", [&](bool ok, std::optional<std::string>) { enrolled = ok; });
    ASSERT_TRUE(waitUntil([&] { return enrolled.has_value(); }));
    ASSERT_TRUE(*enrolled);

    vm.session().disableTouchID();
    ASSERT_TRUE(waitUntil([&] { return vm.context().toastIsError(); }));
    EXPECT_EQ(vm.context().toastMessage(), "Fingerprint unlock is off, but its keyring entry could not be removed.");
    // The setting goes off even though the entry stays; only the message differs from a successful
    // removal.
    EXPECT_FALSE(vm.settingsAndLinks().settings().enableTouchID);
}

} // namespace
