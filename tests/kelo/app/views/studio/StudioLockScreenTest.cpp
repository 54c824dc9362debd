/*
 * Drives the lock screen, its create form and the recovery sheet with real key presses and clicks,
 * and compares what the widgets show with the state of the session. A test makes the model, brings
 * the vault into the wanted state, and only then opens the window, which picks its screen from
 * that state. Vault work finishes later than the click that starts it, so a test checks the
 * immediate effects first and then waits for the unlock. Pointers to the lock screen are fetched
 * again after a new lock.
 */
#include "KeloStudioScreenFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/app/views/kit/KeloFocusRing.h"
#include "kelo/app/views/kit/KeloGlassFieldRow.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "kelo/app/views/studio/KeloUnlockedStudioView.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"
#include "VornWipeRecorder.h"
#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

class StudioLockScreenTest : public KeloStudioScreenFixture {
protected:
    // Needs the model to exist already. The screens are passed as an empty set, as these tests
    // look at the lock screen and the studio's own banners rather than at the pages.
    MainKeloStudioView& showStudio()
    {
        view = std::make_unique<MainKeloStudioView>(*model, KeloStudioScreens{});
        view->resize(minimumWidth, minimumHeight);
        view->show();
        VornQtTestSupport::settle();
        return *view;
    }

    // Drops the window while the model it was built on is still there, then settles what its
    // removal set going.
    void TearDown() override
    {
        view.reset();
        VornQtTestSupport::settle();
        KeloStudioScreenFixture::TearDown();
    }

    // Waits for both halves of an unlock: the session reports it and the window has put up the
    // studio. Waiting for the session alone could leave unlockedStudio() null for the caller.
    bool waitForUnlocked()
    {
        return waitUntil([&] { return model->session().isUnlocked() && view->unlockedStudio() != nullptr; });
    }

    std::unique_ptr<MainKeloStudioView> view;
};

TEST_F(StudioLockScreenTest, CreatesVaultShowsRecoveryKeyOnceLocksAndUnlocks)
{
    makeModel();
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->showsUnlockForm());
    EXPECT_EQ(lock->cardTitle(), QStringLiteral("Create Your Local Vault"));
    EXPECT_FALSE(lock->createButton()->isEnabled());

    lock->demoToggle()->setChecked(false);
    EXPECT_EQ(lock->createButton()->text(), QStringLiteral("Create Empty Vault"));
    type(lock->createPasswordField(), QStringLiteral("correct horse"));
    // The trailing space makes this a different password, as the comparison does not trim: the
    // button stays off until Backspace takes the space away.
    type(lock->confirmPasswordField(), QStringLiteral("correct horse "));
    EXPECT_FALSE(lock->createButton()->isEnabled());
    QTest::keyClick(lock->confirmPasswordField(), Qt::Key_Backspace);
    ASSERT_TRUE(lock->createButton()->isEnabled());

    QTest::mouseClick(lock->createButton(), Qt::LeftButton);
    // A second press or Return while the vault is being made starts nothing.
    EXPECT_TRUE(model->session().isUnlocking());
    EXPECT_FALSE(lock->createButton()->isEnabled());
    EXPECT_FALSE(lock->instantDemoButton()->isEnabled());
    // The typed password leaves its field as soon as the form is submitted, not when the vault is
    // ready.
    EXPECT_TRUE(lock->createPasswordField()->text().isEmpty());
    ASSERT_TRUE(waitForUnlocked());
    // Switching the demo toggle off above is what leaves the new vault without items.
    EXPECT_EQ(model->items().document().items.size(), 0u);

    KeloUnlockedStudioView* studio = view->unlockedStudio();
    ASSERT_TRUE(studio->recoveryBanner()->isVisible());
    EXPECT_TRUE(RecoveryKeyCodec::validate(studio->recoveryKeyField()->text().toStdString()));
    EXPECT_FALSE(studio->demoBanner()->isVisible());
    {
        // The characters the banner showed are wiped when it lets the key go, not just freed.
        const void* shown = studio->recoveryKeyField()->text().constData();
        // The recorder must exist before the click, since the wipe happens while the click is
        // handled; the block keeps it to that one step.
        const VornWipeRecorder recorder;
        QTest::mouseClick(studio->savedRecoveryKeyButton(), Qt::LeftButton);
        EXPECT_TRUE(recorder.sawWipedBlockAt(shown));
    }
    EXPECT_FALSE(studio->recoveryBanner()->isVisible());
    EXPECT_TRUE(studio->recoveryKeyField()->text().isEmpty());
    // Dismissing the banner also drops the key from the session, so nothing is left from which it
    // could be shown again.
    EXPECT_FALSE(model->session().generatedRecoveryKey().has_value());

    QTest::mouseClick(studio->lockButton(), Qt::LeftButton);
    VornQtTestSupport::settle();
    ASSERT_NE(view->lockScreen(), nullptr);
    EXPECT_FALSE(model->session().isUnlocked());
    // Fetched anew after the lock, so the test does not rely on the first lock screen having lived
    // through the unlock.
    lock = view->lockScreen();
    EXPECT_TRUE(lock->showsUnlockForm());
    EXPECT_EQ(lock->cardTitle(), QStringLiteral("Unlock Encrypted Vault"));
    EXPECT_FALSE(lock->revealPassword());
    EXPECT_TRUE(lock->unlockPasswordField()->text().isEmpty());

    type(lock->unlockPasswordField(), QStringLiteral("correct horse"));
    QTest::mouseClick(lock->unlockButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForUnlocked());
    // The banner shows a key only once.
    EXPECT_FALSE(view->unlockedStudio()->recoveryBanner()->isVisible());
}

TEST_F(StudioLockScreenTest, WrongPasswordShowsTheViewModelsMessageAndEmptiesTheField)
{
    makeModel();
    createVault();
    model->session().lockVault(std::string("test"));
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->errorRow()->isVisible());

    // Return on an empty field is answered at once with a message, so no wait is needed before the
    // row is checked.
    QTest::keyClick(lock->unlockPasswordField(), Qt::Key_Return);
    EXPECT_TRUE(lock->errorRow()->isVisible());
    EXPECT_EQ(lock->errorLabel()->text(), QStringLiteral("Enter your master password."));

    type(lock->unlockPasswordField(), QStringLiteral("wrong horse"));
    QTest::keyClick(lock->unlockPasswordField(), Qt::Key_Return);
    // The field is emptied on submission, before it is known whether the password was right.
    EXPECT_TRUE(lock->unlockPasswordField()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocking(); }));
    EXPECT_FALSE(model->session().isUnlocked());
    ASSERT_TRUE(model->session().lockErrorMessage().has_value());
    EXPECT_TRUE(lock->errorRow()->isVisible());
    // Compared with the session's own message and not with a fixed text, so rewording the message
    // does not break the test, while a label that fails to follow the session does.
    EXPECT_EQ(lock->errorLabel()->text(), QString::fromStdString(*model->session().lockErrorMessage()));
    EXPECT_FALSE(lock->errorLabel()->text().isEmpty());
}

TEST_F(StudioLockScreenTest, OneUnlockAtATimeWhateverIsPressed)
{
    makeModel();
    createVault();
    model->session().lockVault(std::string("test"));
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    // Starts the count afresh, so that the 1 expected at the end stands for the unlock made below
    // and nothing earlier.
    openCalls = 0;
    holdNextOpens();
    type(lock->unlockPasswordField(), QStringLiteral("correct horse"));
    QTest::keyClick(lock->unlockPasswordField(), Qt::Key_Return);
    // The first open is now held, so everything pressed from here on meets an unlock that is still
    // running.
    ASSERT_TRUE(waitUntil([&] { return openCalls.load() == 1; }));
    EXPECT_TRUE(lock->unlockButton()->isBusy());

    // A full password is typed again, so an empty field cannot be the reason that nothing starts.
    // Return and a direct submitUnlock() are then both tried against the running unlock, and the
    // count must still be 1 after it ends.
    type(lock->unlockPasswordField(), QStringLiteral("correct horse"));
    EXPECT_FALSE(lock->unlockButton()->isEnabled());
    QTest::keyClick(lock->unlockPasswordField(), Qt::Key_Return);
    lock->submitUnlock();
    letOpensGo();
    ASSERT_TRUE(waitForUnlocked());
    EXPECT_EQ(openCalls.load(), 1);
}

TEST_F(StudioLockScreenTest, RecoveryKeyResetsTheMasterPasswordAndUnlocks)
{
    makeModel();
    createVault();
    ASSERT_TRUE(model->session().generatedRecoveryKey().has_value());
    // Takes a copy of its own, because the recovery puts a new key in the session and the old one
    // is needed at the end for comparison.
    const std::string key(model->session().generatedRecoveryKey()->view());
    model->session().lockVault(std::string("test"));
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    QTest::mouseClick(lock->recoveryLink(), Qt::LeftButton);
    RecoveryKeyUnlockSheet* sheet = lock->recoverySheet();
    ASSERT_NE(sheet, nullptr);
    VornQtTestSupport::settle();
    // The sheet opens ready for the key, not on its close button.
    EXPECT_EQ(sheet->focusWidget(), sheet->recoveryKeyField());
    EXPECT_EQ(sheet->missingKeyslotNotice(), nullptr);
    EXPECT_FALSE(sheet->keyStatusLabel()->isVisible());

    // The status stays hidden while the field is empty and appears with the first character, here
    // a single one that cannot carry a valid checksum.
    type(sheet->recoveryKeyField(), QStringLiteral("V"));
    EXPECT_TRUE(sheet->keyStatusLabel()->isVisible());
    EXPECT_EQ(sheet->keyStatusLabel()->text(), QStringLiteral("Invalid checksum"));
    sheet->recoveryKeyField()->clear();
    // Lower case without the prefix: the codec accepts it.
    QString loose = QString::fromStdString(key).toLower();
    loose.remove(0, 5);
    type(sheet->recoveryKeyField(), loose);
    EXPECT_EQ(sheet->keyStatusLabel()->text(), QStringLiteral("Checksum valid"));
    // The two passwords differ only in case, so a comparison that ignored case would wrongly
    // enable the button.
    type(sheet->newPasswordField(), QStringLiteral("n"));
    type(sheet->confirmPasswordField(), QStringLiteral("N"));
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    sheet->confirmPasswordField()->clear();
    type(sheet->confirmPasswordField(), QStringLiteral("n"));
    ASSERT_TRUE(sheet->submitButton()->isEnabled());
    // Return starts no recovery.
    QTest::keyClick(sheet->confirmPasswordField(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isRecovering());

    // The sheet is deleted after a successful recovery. The QPointer turns null when that happens,
    // while the plain pointer must not be used once the unlock has been waited for.
    QPointer<RecoveryKeyUnlockSheet> watched(sheet);
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->isRecovering());
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    ASSERT_TRUE(waitForUnlocked());
    VornQtTestSupport::settle();
    EXPECT_TRUE(watched.isNull());
    // Pending saves are written out first, so the file read next is the one that the new password
    // \"n\" has to open.
    flushSaves();
    EXPECT_NO_THROW((void)readVaultFile("n"));
    // A fresh key replaces the one used.
    ASSERT_TRUE(model->session().generatedRecoveryKey().has_value());
    EXPECT_NE(std::string(model->session().generatedRecoveryKey()->view()), key);
    EXPECT_TRUE(view->unlockedStudio()->recoveryBanner()->isVisible());
}

TEST_F(StudioLockScreenTest, WrongRecoveryKeyKeepsTheSheetWithTheMessage)
{
    makeModel();
    createVault();
    // A well-formed key, but of another vault.
    const std::string key(model->session().generatedRecoveryKey()->view());
    // Switching files and creating a second vault gives the session another recovery key, which is
    // why the first vault's key was copied before this point.
    model->vaultFiles().switchVaultFile(vaultFolder / "other.vornvault");
    createVault("other");
    model->session().lockVault(std::string("test"));
    showStudio();
    view->lockScreen()->openRecoverySheet();
    RecoveryKeyUnlockSheet* sheet = view->lockScreen()->recoverySheet();
    ASSERT_NE(sheet->recoveryKeyField(), nullptr);
    type(sheet->recoveryKeyField(), QString::fromStdString(key));
    type(sheet->newPasswordField(), QStringLiteral("fresh"));
    type(sheet->confirmPasswordField(), QStringLiteral("fresh"));
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    // A failed recovery leaves the sheet open, so its pointer can still be asked whether the work
    // has ended.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isRecovering(); }));
    EXPECT_FALSE(model->session().isUnlocked());
    ASSERT_TRUE(sheet->errorMessage().has_value());
    EXPECT_FALSE(sheet->errorMessage()->isEmpty());
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    // The new master password left its fields when it was submitted; the key stays to be corrected.
    EXPECT_TRUE(sheet->newPasswordField()->text().isEmpty());
    EXPECT_TRUE(sheet->confirmPasswordField()->text().isEmpty());
    EXPECT_EQ(sheet->recoveryKeyField()->text().toStdString(), key);
    // Typing the two passwords again is enough to enable the button, since the key was left in
    // place and still has a valid checksum.
    type(sheet->newPasswordField(), QStringLiteral("fresh"));
    type(sheet->confirmPasswordField(), QStringLiteral("fresh"));
    EXPECT_TRUE(sheet->submitButton()->isEnabled());
    // The failed attempt must not have touched the vault: its old master password still opens the
    // file.
    EXPECT_NO_THROW((void)readVaultFile("other"));
}

TEST_F(StudioLockScreenTest, VaultWithoutKeyslotGetsTheNoticeAndNoSubmit)
{
    makeModel();
    createVault();
    model->session().lockVault(std::string("test"));
    // The keyslot file and the session's flag are both cleared before the window opens, so disk
    // and memory agree that this vault has no keyslot.
    std::filesystem::remove(VaultRecoveryKeyslot::recoveryKeyslotURL(model->vaultFiles().activeVaultURL()));
    model->session().unlockMethods().setHasRecoveryKeyslot(false);
    showStudio();
    view->lockScreen()->openRecoverySheet();
    RecoveryKeyUnlockSheet* sheet = view->lockScreen()->recoverySheet();
    ASSERT_NE(sheet->missingKeyslotNotice(), nullptr);
    EXPECT_TRUE(sheet->missingKeyslotNotice()->text().contains(
        QString::fromStdString(model->vaultFiles().activeVaultURL().filename().string())));
    // Without a keyslot the form is not built at all: the accessors give null instead of disabled
    // controls, so callers have to check them.
    EXPECT_EQ(sheet->submitButton(), nullptr);
    EXPECT_EQ(sheet->recoveryKeyField(), nullptr);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    VornQtTestSupport::settle();
    EXPECT_EQ(view->lockScreen()->recoverySheet(), nullptr);
}

TEST_F(StudioLockScreenTest, InstantDemoSaysItsPasswordIsKnownAndShowsBothBanners)
{
    makeModel();
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    type(lock->createPasswordField(), QStringLiteral("typed"));
    QTest::mouseClick(lock->instantDemoButton(), Qt::LeftButton);
    // The demo vault has a password of its own and does not take up the typed one, so the form's
    // text stays as it was.
    EXPECT_EQ(lock->createPasswordField()->text(), QStringLiteral("typed"));
    ASSERT_TRUE(waitForUnlocked());
    KeloUnlockedStudioView* studio = view->unlockedStudio();
    ASSERT_TRUE(studio->demoBanner()->isVisible());
    ASSERT_TRUE(studio->recoveryBanner()->isVisible());
    // A smaller y is higher up: the demo notice stands above the recovery key.
    EXPECT_LT(studio->demoBanner()->y(), studio->recoveryBanner()->y());
    const QString password = QString::fromStdString(model->session().demoVaultPassword());
    // The sentence is built from the session's demo password, so the banner has to name the
    // password that is really in use.
    EXPECT_EQ(studio->demoBannerText()->text(),
              QStringLiteral("Instant Demo Vault active — demo master password is \"") + password +
                  QStringLiteral("\". Rotate it in Settings before storing real secrets."));
    EXPECT_GT(model->items().document().items.size(), 0u);
    QTest::mouseClick(studio->dismissDemoButton(), Qt::LeftButton);
    EXPECT_FALSE(studio->demoBanner()->isVisible());
    // Dismissing clears the state in the session as well as hiding the banner.
    EXPECT_FALSE(model->session().demoPasswordBanner().has_value());
}

TEST_F(StudioLockScreenTest, SuggestedPassphraseFillsBothFieldsRevealedAndLanguageSwitchesTexts)
{
    makeModel();
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    lock->suggestPassphrase();
    EXPECT_TRUE(lock->revealPassword());
    EXPECT_FALSE(lock->createPasswordField()->text().isEmpty());
    // The suggestion goes into both fields, so they match and the create button is enabled without
    // any typing.
    EXPECT_EQ(lock->createPasswordField()->text(), lock->confirmPasswordField()->text());
    EXPECT_EQ(lock->createPasswordField()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(lock->createButton()->isEnabled());

    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    VornQtTestSupport::settle();
    EXPECT_EQ(lock->cardTitle(), QStringLiteral("Yerel Kasanızı Oluşturun"));
    // Qt takes a single ampersand in a button text as a shortcut mark; doubled, it shows as one.
    // text() returns the string as it was set, with both.
    EXPECT_EQ(lock->createButton()->text(), QStringLiteral("Oluştur && Demo Kasayı Yükle"));
    // Loading the settings again shows that the new language reached the store and not just the
    // labels on screen.
    EXPECT_EQ(settingsStore->load().language, VornLanguage::tr);
}

TEST_F(StudioLockScreenTest, FingerprintButtonNeedsReaderEnrolmentAndSetting)
{
    makeModel();
    createVault();
    model->session().lockVault(std::string("test"));
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    struct Case {
        bool available, enrolled, enabled, shown;
    };
    // The first row has all three conditions and shows the button; each row after it takes away
    // exactly one, so a condition that is ignored fails in its own row.
    const Case cases[] = {
        {true, true, true, true},
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.available << c.enrolled << c.enabled);
        KeloSettings settings = model->settingsAndLinks().settings();
        settings.enableTouchID = c.enabled;
        model->settingsAndLinks().setSettings(settings);
        model->session().unlockMethods().setTouchIDAvailable(c.available);
        model->session().unlockMethods().setTouchIDEnrolledForVault(c.enrolled);
        // Checked without settling events, so the button has to follow each of the three setters
        // at once.
        EXPECT_EQ(lock->fingerprintButton()->isVisible(), c.shown);
    }
    // The last row left the button hidden, so this reads its text and says nothing about its
    // visibility.
    EXPECT_EQ(lock->fingerprintButton()->text(), QStringLiteral("Fingerprint"));
}

TEST_F(StudioLockScreenTest, CreateFormReturnNeedsMatchingPasswordsAndTakesTheSeedingChoice)
{
    makeModel();
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    lock->vaultNameField()->clear();
    // The outer spaces are trimmed from the name, but the tags stay as typed: the vault ends up
    // being called Team <b>Vault</b>.
    type(lock->vaultNameField(), QStringLiteral("  Team <b>Vault</b>  "));
    type(lock->createPasswordField(), QStringLiteral("p"));
    type(lock->confirmPasswordField(), QStringLiteral("q"));
    // With \"p\" against \"q\", Return starts nothing and keeps what was typed, and the confirm
    // row takes the danger colour as its border.
    QTest::keyClick(lock->confirmPasswordField(), Qt::Key_Return);
    EXPECT_FALSE(model->session().isUnlocking());
    EXPECT_EQ(lock->createPasswordField()->text(), QStringLiteral("p"));
    EXPECT_EQ(lock->confirmFieldRow()->borderColour(), KeloStudioStyle::withOpacity(VornGlassTokens::danger(), 0.8));

    // One password for both forms, shown or hidden together.
    EXPECT_EQ(lock->unlockPasswordField()->text(), QStringLiteral("p"));
    lock->setRevealPassword(true);
    EXPECT_EQ(lock->unlockPasswordField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(lock->confirmPasswordField()->echoMode(), QLineEdit::Normal);

    lock->confirmPasswordField()->clear();
    type(lock->confirmPasswordField(), QStringLiteral("p"));
    EXPECT_EQ(lock->confirmFieldRow()->borderColour(), VornGlassTokens::borderSubtle());
    lock->demoToggle()->setChecked(false);
    QTest::keyClick(lock->confirmPasswordField(), Qt::Key_Return);
    // Return submits like the button does: both fields are empty straight after it, before the
    // vault is ready.
    EXPECT_TRUE(lock->createPasswordField()->text().isEmpty());
    EXPECT_TRUE(lock->confirmPasswordField()->text().isEmpty());
    ASSERT_TRUE(waitForUnlocked());
    EXPECT_TRUE(model->items().document().items.empty());
    EXPECT_EQ(model->items().document().vaultName, "Team <b>Vault</b>");
}

// Typing the master password and Return unlocks: the field has the focus when the screen appears and after
// every lock.
TEST_F(StudioLockScreenTest, MasterPasswordFieldHasTheFocusOnAppearingAndAfterEveryLock)
{
    makeModel();
    createVault();
    // Creating the vault left a recovery key in the session; it is dropped so that no key is
    // waiting to be shown after the unlocks.
    model->session().setGeneratedRecoveryKey(std::nullopt);
    model->session().lockVault(std::string("test"));
    showStudio();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // window is activated and waited for first.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // The first round meets the screen as the window opens, the second meets it after a lock from
    // the open studio.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        LockAndOnboardingView* lock = view->lockScreen();
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), lock->unlockPasswordField());
        // The keys go to whatever has the focus, not to a named field, so the unlock succeeds only
        // if the focus really is in the password field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("correct horse"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitForUnlocked());
        model->session().lockVault(std::string("test"));
        VornQtTestSupport::settle();
    }
}

// Tab goes Vault Name, Master Password, Confirm, then on; the passphrase link and the eye come last. Controls
// reached with the keyboard show the focus ring; a click shows none.
TEST_F(StudioLockScreenTest, CreateFormTabsThroughItsFieldsAndShowsTheFocusRing)
{
    makeModel();
    showStudio();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    LockAndOnboardingView* lock = view->lockScreen();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), lock->vaultNameField());
    // Sends Tab to the widget that has the focus and returns the one that has it afterwards, so a
    // chain of calls walks the real tab order.
    const auto tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tab(), lock->createPasswordField());
    EXPECT_EQ(tab(), lock->confirmPasswordField());
    EXPECT_EQ(tab(), lock->demoToggle());
    ASSERT_NE(KeloFocusRing::instance(), nullptr);
    EXPECT_EQ(KeloFocusRing::instance()->target(), lock->demoToggle());
    QWidget* reached = nullptr;
    // Allows up to four steps, as other controls may stand between the toggle and the link, and
    // ends as soon as the link is reached. If it is not, the check below fails instead of the loop
    // running on.
    for (int step = 0; step < 4 && reached != lock->suggestLink(); ++step)
        reached = tab();
    EXPECT_EQ(reached, lock->suggestLink());
    EXPECT_EQ(KeloFocusRing::instance()->target(), lock->suggestLink());
    // The focus moves back to the toggle, but with the reason a click gives, so the ring must let
    // go of its target.
    lock->demoToggle()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(KeloFocusRing::instance()->target(), nullptr);
}

// The strength bar keeps its place while the password is empty: the first character moves nothing below it.
TEST_F(StudioLockScreenTest, StrengthBarKeepsItsSpaceFromTheStart)
{
    makeModel();
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    ASSERT_NE(lock, nullptr);
    // Measured in window coordinates, so a shift of any container around the field shows up too,
    // and not just a move within its direct parent.
    const int before = lock->confirmPasswordField()->mapTo(view.get(), QPoint(0, 0)).y();
    type(lock->createPasswordField(), QStringLiteral("a"));
    VornQtTestSupport::settle();
    EXPECT_EQ(lock->confirmPasswordField()->mapTo(view.get(), QPoint(0, 0)).y(), before);
}
