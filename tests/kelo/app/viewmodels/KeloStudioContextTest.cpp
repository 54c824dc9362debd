/*
 * Exercises the context that the studio's view models share: toasts, the interface language,
 * clipboard copies and the activity time. The tests act through the model and then read the
 * context, the fake clipboard and the manual clock. Time passes only where a test advances the
 * clock or fires a timer by its interval, so countdowns and toast lifetimes are checked without
 * waiting.
 */
#include "KeloStudioViewModelFixture.h"
#include "SystemSources.h"

#include <algorithm>
#include <string>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "KeloStudioPublishing.h"

namespace {

using namespace std::chrono_literals;

using KeloStudioContextTest = KeloStudioCreatedVaultFixture;

// Each row gives a field's name, its change signal, a setter call and a check that the new value
// can be read back.
TEST_F(KeloStudioContextTest, TheToastFieldsPublishFromTheContext)
{
    KeloStudioContext& context = model->context();
    expectEachFieldPublishes<KeloStudioContext>(
        context,
        {{"toastMessage", &KeloStudioContext::toastMessageChanged,
          [](KeloStudioContext& c) { c.setToastMessage("Hello"); },
          [](const KeloStudioContext& c) { return c.toastMessage() == "Hello"; }},
         {"toastIsError", &KeloStudioContext::toastIsErrorChanged,
          [](KeloStudioContext& c) { c.setToastIsError(true); },
          [](const KeloStudioContext& c) { return c.toastIsError(); }}});
}

TEST_F(KeloStudioContextTest, TextsAndCountersFollowTheSettingsAndTheSession)
{
    KeloStudioViewModel& vm = *model;
    KeloStudioContext& context = vm.context();
    // The language goes in through the settings, not the context, so the next two checks show that
    // the context follows them.
    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    EXPECT_EQ(context.language(), VornLanguage::tr);
    EXPECT_EQ(context.t("Yes", "Evet"), "Evet");

    // Every lock begins a new session generation; every change of the document raises its revision.
    const std::uint64_t generation = vm.session().sessionGeneration();
    const std::uint64_t revision = vm.items().documentRevision();
    // The revision is compared with EXPECT_GT, so an edit may raise it by more than one; only
    // growth is required.
    vm.items().upsertItem(item(VaultItemKind::login, "One"));
    EXPECT_GT(vm.items().documentRevision(), revision);
    vm.session().lockVault(std::nullopt);
    EXPECT_GT(vm.session().sessionGeneration(), generation);
}

TEST_F(KeloStudioContextTest, CopiesAreConcealedAndClearAfterTheChosenTime)
{
    KeloStudioViewModel& vm = *model;
    KeloSettings edited = vm.settingsAndLinks().settings();
    // The settings are changed on a copy, and the new time counts only once setSettings hands the
    // whole copy back.
    edited.clipboardClearSeconds = 7;
    vm.settingsAndLinks().setSettings(edited);

    vm.context().copySecret("hunter2", "Password");
    EXPECT_EQ(clipboard->text(), "hunter2");
    // This type marks the content as a secret for clipboard tools that honour the convention, so
    // that they can leave it out of their history.
    EXPECT_NE(std::find(clipboard->types().begin(), clipboard->types().end(), "org.nspasteboard.ConcealedType"),
              clipboard->types().end());
    EXPECT_EQ(vm.context().toastMessage(), "Copied Password (concealed · auto-clears in 7s)");
    EXPECT_EQ(vm.context().clipboardBannerState().remainingSeconds(), 7);
    // With 7 seconds chosen, six ticks must leave the secret in place and the seventh must clear
    // it, which catches a countdown that is off by one.
    for (int i = 0; i < 6; ++i) {
        timers->fire(SecureClipboardService::tickInterval);
    }
    EXPECT_EQ(clipboard->text(), "hunter2");
    timers->fire(SecureClipboardService::tickInterval);
    EXPECT_EQ(clipboard->text(), "");
    EXPECT_FALSE(vm.context().clipboardBannerState().remainingSeconds().has_value());

    // A plain copy stays; an empty value touches nothing but counts as activity.
    vm.context().copyPlain("user@example.com", "Username");
    EXPECT_EQ(vm.context().toastMessage(), "Copied Username");
    // Moving the clock on first makes the activity check below meaningful: without it, the time
    // left by the earlier copy would already equal now.
    clock->advance(1h);
    vm.context().copySecret("", "Nothing");
    EXPECT_EQ(clipboard->text(), "user@example.com");
    EXPECT_EQ(vm.context().lastActivityDate(), clock->now());

    // A lock clears a secret that is still ours.
    vm.context().copySecret("topsecret", "Password");
    // No tick is fired between the copy and the lock, so the clearing below comes from the lock
    // and not from the countdown.
    vm.session().lockVault(std::nullopt);
    EXPECT_EQ(clipboard->text(), "");
}

// An entry whose key cannot be written exactly makes the whole copy fail: the clipboard keeps what
// it had, and an error toast quotes the key.
TEST_F(KeloStudioContextTest, AnEnvBundleWithoutExactDotEnvTextIsNotCopiedAndTheToastNamesTheKey)
{
    KeloStudioViewModel& vm = *model;
    VaultItem bundle = item(VaultItemKind::envSecret, "Bundle");
    // A line starting with # would read as a comment, so the key #HASH is written behind "export
    // ", while GOOD needs no prefix.
    bundle.envEntries = {EnvEntry{VornUUID::random(), "GOOD", "1", false, ""},
                         EnvEntry{VornUUID::random(), "#HASH", "2", false, ""}};
    vm.context().copyItemSecret(bundle, bundle.title);
    EXPECT_EQ(clipboard->text(), "GOOD=1\nexport #HASH=2\n");
    EXPECT_FALSE(vm.context().toastIsError());

    // A line A=B=3 would be read as key A with value "B=3", so no line can stand for the key A=B.
    bundle.envEntries.push_back(EnvEntry{VornUUID::random(), "A=B", "3", false, ""});
    vm.context().copyItemSecret(bundle, bundle.title);
    EXPECT_EQ(clipboard->text(), "GOOD=1\nexport #HASH=2\n");
    EXPECT_TRUE(vm.context().toastIsError());
    // The message is an optional that the next line dereferences, so the test has to stop here
    // when it is empty.
    ASSERT_TRUE(vm.context().toastMessage());
    EXPECT_NE(vm.context().toastMessage()->find("\u201CA=B\u201D"), std::string::npos) << *vm.context().toastMessage();
}

// A URI that gives no code must leave the clipboard alone and raise an error toast.
TEST_F(KeloStudioContextTest, TOTPCopiesTheCurrentCodeOrSaysTheSetupIsInvalid)
{
    KeloStudioViewModel& vm = *model;
    VaultItem bad = item(VaultItemKind::login, "Bad");
    bad.totpURI = "";
    vm.context().copyTOTP(bad);
    EXPECT_EQ(vm.context().toastMessage(), "Invalid TOTP configuration");
    EXPECT_TRUE(vm.context().toastIsError());
    EXPECT_EQ(clipboard->text(), "");

    VaultItem good = item(VaultItemKind::login, "Good");
    // A bare Base32 secret is accepted as well as a full otpauth URI. The code depends on the
    // time, so only its length of six is checked.
    good.totpURI = "JBSWY3DPEHPK3PXP";
    vm.context().copyTOTP(good);
    EXPECT_EQ(clipboard->text().size(), 6u);
    EXPECT_EQ(vm.context().clipboardBannerState().label(), "Good 2FA");
}

TEST_F(KeloStudioContextTest, ToastsHideAfterTheirTimeAndOnlyTheNewestHides)
{
    KeloStudioViewModel& vm = *model;
    vm.context().showToast("first", true);
    vm.context().showToast("second", false);
    // The second toast replaces the first one's timer. Were both alive, the older could hide the
    // newer message too early.
    EXPECT_EQ(timers->liveCount(KeloStudioContext::toastLifetime), 1);
    timers->fire(KeloStudioContext::toastLifetime);
    EXPECT_FALSE(vm.context().toastMessage().has_value());
    EXPECT_FALSE(vm.context().toastIsError());
    vm.context().showToast("error", true);
    timers->fire(KeloStudioContext::toastLifetime);
    EXPECT_FALSE(vm.context().toastMessage().has_value());
    // Hiding drops only the message; the error flag keeps the last toast's value. It was false
    // above because "second" was no error, and it stays true here after "error".
    EXPECT_TRUE(vm.context().toastIsError());
    EXPECT_EQ(timers->liveCount(KeloStudioContext::toastLifetime), 0);
}

} // namespace
