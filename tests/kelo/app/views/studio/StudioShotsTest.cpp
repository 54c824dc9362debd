/*
 * Drives the studio through its screens and sheets, checks what must be visible or fit, and
 * renders each state to an image. A test first makes a model and brings the vault into the wanted
 * state, then puts a MainKeloStudioView over it, and from there mostly changes the model and lets
 * the view follow. Work that ends later is awaited with waitUntil or waitForBackgroundWork, and
 * settle lets the widgets catch up before they are looked at. The view refers to the model, so
 * wherever both are replaced the view is reset first. Every test runs once per language.
 */
#include "KeloStudioScreenFixture.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultFieldRow.h"
#include "kelo/app/views/browse/VaultItemDetailView.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"
#include "kelo/app/views/studio/KeloUnlockedStudioView.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/tools/DidezoriroAuditView.h"
#include "kelo/app/views/tools/EnvRunnerAndSSHAgentView.h"
#include "kelo/app/views/tools/ImportExportSheetView.h"
#include "kelo/app/views/tools/KeloSettingsConfirmationSheet.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "kelo/app/views/tools/KeloSettingsView.h"
#include "vornkit/desktop/language/VornLanguagePicker.h"
#include "vornkit/desktop/version/VornVersionAndLogsView.h"
#include "kelo/app/views/tools/PasswordGeneratorView.h"
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"
#include "kelo/app/views/studio/VaultChangedOnDiskSheet.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"

// Pictures of the studio's screens at the window's smallest size, in English and Turkish, saved only when
// VORNKELO_SHOTS_DIR names a folder. They also prove each screen builds and lays out at that size.
class StudioShotsTest : public KeloStudioScreenFixture, public ::testing::WithParamInterface<VornLanguage> {
protected:
    // The view was built over the fixture's model, so it is destroyed and its pending events are
    // handled before the base class takes the rest down.
    void TearDown() override
    {
        view.reset();
        VornQtTestSupport::settle();
        KeloStudioScreenFixture::TearDown();
    }

    // The window's size: the smallest, or VORNKELO_SHOTS_SIZE ("1280x820").
    static QSize shotSize()
    {
        const char* size = std::getenv("VORNKELO_SHOTS_SIZE");
        // An unset variable becomes an empty string, which splits into one part and so ends at the
        // minimum size.
        const QStringList parts = QString::fromUtf8(size != nullptr ? size : "").split(u'x');
        // Both numbers must reach the minimum, or neither is used. toInt gives 0 for text that is
        // not a number, so "1280xabc" falls back to the minimum in width as well as height.
        if (parts.size() == 2 && parts[0].toInt() >= minimumWidth && parts[1].toInt() >= minimumHeight)
            return {parts[0].toInt(), parts[1].toInt()};
        return {minimumWidth, minimumHeight};
    }

    // Needs makeModel() to have run. The language is set before the view is built, so that its
    // first layout already uses the texts of that language. The empty KeloStudioScreens leaves out
    // the real pages; tests that need those build the view themselves with keloStudioScreens().
    void showStudio()
    {
        model->settingsAndLinks().setLanguage(GetParam());
        view = std::make_unique<MainKeloStudioView>(*model, KeloStudioScreens{});
        view->resize(shotSize());
        view->show();
        VornQtTestSupport::settle();
    }

    // Renders the widget even when no folder is named, so a run without pictures still exercises
    // the painting.
    void save(QWidget& widget, const std::string& name)
    {
        VornQtTestSupport::settle();
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        const char* dir = std::getenv("VORNKELO_SHOTS_DIR");
        if (dir == nullptr) {
            return;
        }
        std::filesystem::create_directories(dir);
        // The name carries the window's size, also for a sheet or popup with a size of its own.
        // With "1280x820" accepted, "create-form" in English is saved as
        // create-form-en-1280x820.png.
        const QSize size = shotSize();
        const std::string suffix = (GetParam() == VornLanguage::tr ? "-tr-" : "-en-") + std::to_string(size.width()) +
                                   "x" + std::to_string(size.height());
        image.save(QString::fromStdString(std::string(dir) + "/" + name + suffix + ".png"));
    }

    // Empty until a test builds it; reset before the model wherever a test starts over.
    std::unique_ptr<MainKeloStudioView> view;
};

TEST_P(StudioShotsTest, CreateFormAndInstantDemoStudio)
{
    makeModel();
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    ASSERT_NE(lock, nullptr);
    type(lock->createPasswordField(), QStringLiteral("Tr0ub4dor&3"));
    // Lacks the final 3 of the first password, so the form is pictured with two entries that
    // differ.
    type(lock->confirmPasswordField(), QStringLiteral("Tr0ub4dor&"));
    save(*view, "create-form");
    // Qt gives keyboard focus only to a widget in the active window, so the window is activated
    // before the link asks for it. The Tab reason presents the focus as coming from the keyboard.
    QApplication::setActiveWindow(view.get());
    lock->suggestLink()->setFocus(Qt::TabFocusReason);
    save(*view, "create-form-focus-ring");
    // The view is already open here, so this also covers the change from lock screen to unlocked
    // studio within one window.
    model->session().createInstantDemoVault();
    ASSERT_TRUE(waitUntil([&] { return view->unlockedStudio() != nullptr; }));
    // Clears whatever creating the vault may have announced, so that the toast in the picture is
    // the one from copySecret.
    model->context().setToastMessage(std::nullopt);
    model->context().copySecret("secret", "GitHub Password");
    // Waits out the toast's animation and 100 ms more; a grab before that could catch it halfway.
    QTest::qWait(MainKeloStudioView::toastAnimationMs + 100);
    save(*view, "unlocked-demo");
}

TEST_P(StudioShotsTest, LockScreenWithErrorAndRecoverySheet)
{
    makeModel();
    createVault();
    // Locked before the view is built, so the studio opens on the form that unlocks an existing
    // vault.
    model->session().lockVault(std::string("test"));
    showStudio();
    LockAndOnboardingView* lock = view->lockScreen();
    type(lock->unlockPasswordField(), QStringLiteral("wrong"));
    QTest::keyClick(lock->unlockPasswordField(), Qt::Key_Return);
    // Waits for the attempt to end, whatever its result; grabbing earlier could picture the form
    // while it is still busy.
    ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocking(); }));
    save(*view, "lock-screen");
    // An unlock waiting for another process writing in the vault's folder says so under the form.
    const std::string folder = model->vaultFiles().activeVaultURL().parent_path().string();
    // Sets the message directly, so no second process has to hold the folder. The context's t
    // takes the English text first and the Turkish one second.
    model->session().setFolderWaitMessage(
        model->context().t("Waiting for another VornKelo process writing in “" + folder + "”…",
                           "“" + folder + "” klasöründe yazan başka bir VornKelo işlemi bekleniyor…"));
    EXPECT_TRUE(lock->folderWaitLabel()->isVisible());
    save(*view, "lock-screen-waiting");
    model->session().setFolderWaitMessage(std::nullopt);
    EXPECT_FALSE(lock->folderWaitLabel()->isVisible());
    // The sheet is opened first, since the next line asks for it and then types into its fields.
    lock->openRecoverySheet();
    RecoveryKeyUnlockSheet* sheet = lock->recoverySheet();
    type(sheet->recoveryKeyField(), QStringLiteral("VORN-ABCD"));
    type(sheet->newPasswordField(), QStringLiteral("new-pass"));
    save(*sheet, "recovery-sheet");
}

// The start with a settings file that cannot be read says so on the lock screen; one that cannot be saved later
// says so in a toast.
TEST_P(StudioShotsTest, SettingsThatCannotBeReadOrSaved)
{
    // Three starts follow on the same paths: a settings file cut off in the middle, a folder in
    // place of the file, and a good start whose later save fails. The first model only serves to
    // put a vault on disk.
    makeModel();
    createVault();
    model.reset();
    // The JSON stops inside its second key, so it cannot be parsed, although the vault path before
    // it is complete.
    VornTestFiles::writeText(settingsStore->settingsURL(),
                             "{\"activeVaultPath\": \"" + store->defaultVaultURL().string() + "\", \"autoLo");
    // showStudio sets the language only once the model exists, so a message made during the start
    // needs the language chosen before makeModel().
    VornLanguages::setCurrent(GetParam());
    makeModel();
    showStudio();
    ASSERT_NE(view->lockScreen(), nullptr);
    EXPECT_TRUE(view->lockScreen()->errorRow()->isVisible());
    save(*view, "settings-unreadable");
    view.reset();
    model.reset();

    // A folder with the name of the settings file exists but cannot be read as a file. The vault
    // is removed too, so this start has neither settings nor a vault at the default place.
    std::filesystem::remove(settingsStore->settingsURL());
    std::filesystem::create_directories(settingsStore->settingsURL());
    std::filesystem::remove(store->defaultVaultURL());
    makeModel();
    showStudio();
    EXPECT_TRUE(view->lockScreen()->errorRow()->isVisible());
    save(*view, "settings-folder");
    view.reset();
    model.reset();

    // Removes the still empty folder, so that the third model starts without any settings file.
    std::filesystem::remove(settingsStore->settingsURL());
    makeModel();
    showStudio();
    createVault();
    // Lets writes from creating the vault finish first; one that ran late could put the settings
    // file back or meet the folder too early.
    model->context().waitForBackgroundWork();
    std::filesystem::remove(settingsStore->settingsURL());
    std::filesystem::create_directories(settingsStore->settingsURL());
    model->settingsAndLinks().persistSettings();
    // The save fails in the background, so the test waits for that work and then settles, which
    // lets the result reach the toast.
    model->context().waitForBackgroundWork();
    VornQtTestSupport::settle();
    EXPECT_TRUE(model->context().toastIsError());
    QTest::qWait(MainKeloStudioView::toastAnimationMs + 100);
    save(*view, "settings-save-failed");
    // The current language is held outside the fixture and would carry over into tests that run
    // later in the same process.
    VornLanguages::setCurrent(VornLanguage::en);
}

TEST_P(StudioShotsTest, RotateSheet)
{
    makeModel();
    createVault();
    showStudio();
    // The test only raises the session's flag; the view has to notice it and open the sheet by
    // itself.
    model->session().setShowRotatePasswordSheet(true);
    VornQtTestSupport::settle();
    ASSERT_NE(view->rotatePasswordSheet(), nullptr);
    QDialog& sheet = *view->rotatePasswordSheet();
    save(sheet, "rotate-sheet");
}

// The question after a save the file refused because its password was changed elsewhere, as it opens and after a
// password the file does not open with (said in the sheet, which stays). A file that still opens with the session's
// key puts no question: the next look merges the change.
TEST_P(StudioShotsTest, VaultChangedSheet)
{
    makeModel();
    createVault();
    // Writes out what the session still holds, so that the rotation below meets a finished file
    // and the next save comes from the added item.
    flushSaves();
    showStudio();
    // A second store on the same folder plays the other program: it works on the file without the
    // open session knowing.
    const VaultStore other(vaultFolder, testRounds, 10, VaultStore::Ports{systemClock(), systemRandom()});
    const std::filesystem::path vault = model->vaultFiles().activeVaultURL();
    const VaultBiometricUnlock biometric(*keychain, *presence);
    // Changes the password from "correct horse" to "new horse" in the file, while the session
    // keeps the key from before. The returned value is not needed.
    static_cast<void>(VaultMasterPasswordRotation(other, biometric)
                          .rotateMasterPasswordAndRecoveryKey(vault, "correct horse", "new horse", false));
    // Any change would do: it makes the session save, and the refusal of that save brings up the
    // question.
    model->items().upsertItem(
        VaultItem::makeNew(VaultItemKind::login, "Mine", SecretEnvironment::personal, *clock, systemRandom()));
    ASSERT_TRUE(waitUntil([&] { return view->vaultChangedSheet() != nullptr; }));
    VornQtTestSupport::settle();
    save(*view->vaultChangedSheet(), "vault-changed-password-sheet");
    auto* sheet = dynamic_cast<VaultChangedOnDiskSheet*>(view->vaultChangedSheet());
    ASSERT_NE(sheet, nullptr);
    type(sheet->passwordField(), QStringLiteral("not the password"));
    QTest::mouseClick(sheet->mergeButton(), Qt::LeftButton);
    // isVisibleTo asks whether the label is hidden within the sheet, independent of whether the
    // sheet's own window is showing.
    ASSERT_TRUE(waitUntil([&] { return sheet->errorLabel()->isVisibleTo(sheet); }));
    VornQtTestSupport::settle();
    // The same pointer proves that the sheet stayed open, and was not closed and replaced by a new
    // one.
    ASSERT_EQ(view->vaultChangedSheet(), sheet);
    // Measured with the error text showing, which takes extra room; the sheet must still fit
    // inside the studio's window.
    EXPECT_LE(sheet->width(), view->width());
    EXPECT_LE(sheet->height(), view->height());
    save(*sheet, "vault-changed-password-sheet-refused");
}

// The status line of a change not on disk (here a save that failed), and the word at the next unlock about a draft
// a lock could not write.
TEST_P(StudioShotsTest, UnsavedChangeAndLostDraftNotice)
{
    makeModel();
    createVault();
    flushSaves();
    showStudio();
    // The byte 0xFF cannot occur in UTF-8, so a title holding it makes the save fail without any
    // change to the folder or its permissions.
    model->items().upsertItem(VaultItem::makeNew(VaultItemKind::login, "Bad \xff title", SecretEnvironment::personal,
                                                 *clock, systemRandom()));
    ASSERT_TRUE(waitUntil([&] { return model->session().diskChanges().holdsUnsavedChange(); }));
    // Removes any toast about the failed save, leaving the status line as the sign under test.
    model->context().setToastMessage(std::nullopt);
    VornQtTestSupport::settle();
    ASSERT_TRUE(view->unlockedStudio()->unsavedStatusLine()->isVisible());
    save(*view, "unsaved-status-line");

    const std::filesystem::path vault = model->vaultFiles().activeVaultURL();
    // A draft is noted under the vault's path and the identity taken from its document; the
    // announcement below is made with the same path and document.
    model->editorSheet().noteUnsavedDraft(vault, KeloUnsavedDraftNotes::vaultIdentity(model->items().document()),
                                          VaultItem::makeNew(VaultItemKind::login, "GitHub",
                                                             SecretEnvironment::personal, *clock, systemRandom()));
    model->editorSheet().announceUnsavedDrafts(vault, model->items().document());
    VornQtTestSupport::settle();
    ASSERT_NE(view->unsavedDraftNotice(), nullptr);
    save(*view->unsavedDraftNotice(), "unsaved-draft-notice");

    // The longest it gets: a draft noted and a change kept from an earlier lock, written in at this unlock.
    const VaultItem kept = VaultItem::makeNew(VaultItemKind::apiToken, "Stripe live key",
                                              SecretEnvironment::production, *clock, systemRandom());
    // The item is put into the open document first, because the announcement names kept changes by
    // id and looks at that document.
    model->items().upsertItem(kept);
    // Noted afresh because announcing uses a note up: the last call in this test notes nothing
    // before it and is expected to show no warning.
    model->editorSheet().noteUnsavedDraft(vault, KeloUnsavedDraftNotes::vaultIdentity(model->items().document()),
                                          VaultItem::makeNew(VaultItemKind::login, "GitHub",
                                                             SecretEnvironment::personal, *clock, systemRandom()));
    // The notice from the first announcement is still open here, so this also covers a second one
    // arriving on top of it. One lost draft is enough to make the mixed notice a warning.
    model->editorSheet().announceUnsavedDrafts(vault, model->items().document(), {kept.id});
    VornQtTestSupport::settle();
    ASSERT_NE(view->unsavedDraftNotice(), nullptr);
    EXPECT_TRUE(view->unsavedDraftNotice()->isVisible());
    EXPECT_EQ(view->unsavedDraftNotice()->icon(), QMessageBox::Warning);
    save(*view->unsavedDraftNotice(), "unsaved-draft-notice-mixed");

    // Only changes written now: news, not a warning.
    view->unsavedDraftNotice()->accept();
    VornQtTestSupport::settle();
    model->editorSheet().announceUnsavedDrafts(vault, model->items().document(), {kept.id});
    VornQtTestSupport::settle();
    ASSERT_NE(view->unsavedDraftNotice(), nullptr);
    EXPECT_EQ(view->unsavedDraftNotice()->icon(), QMessageBox::Information);
    // The text must hold more than the bare heading, in whichever language is running.
    EXPECT_NE(view->unsavedDraftNotice()->text().toStdString(),
              model->context().t("Changes From the Last Lock", "Son Kilitlemeden Kalan Değişiklikler"));
    save(*view->unsavedDraftNotice(), "unsaved-draft-notice-saved-now");
}

// The question about changes an earlier lock kept for a file of this vault that is gone: it names the file and the
// items, and each answer does what it says (the item written into the vault open now, or the change let go).
TEST_P(StudioShotsTest, KeptChangeQuestion)
{
    for (const char* answer : {"keptChange.takeIn", "keptChange.discard", "keptChange.later"}) {
        SCOPED_TRACE(answer);
        // Each answer gets a new vault in an emptied folder, so nothing kept or written in one
        // round counts in the next. View and model go before the files they work on.
        view.reset();
        model.reset();
        std::filesystem::remove_all(vaultFolder);
        std::filesystem::create_directories(vaultFolder);
        makeModel();
        createVault();
        flushSaves();
        // Kept at a lock for where the vault lay before it was moved here, under the key that opens it.
        const std::filesystem::path vault = model->vaultFiles().activeVaultURL();
        // Read from the file with the password, this is the key that the later unlock will have as
        // well, so the kept change can be opened then.
        const std::shared_ptr<VaultSessionKey> key = store->loadVaultWithSessionKey(vault, "correct horse").sessionKey;
        VaultDocument session = model->items().document();
        VaultDocumentChanges changes;
        VaultItem kept = VaultItem::makeNew(VaultItemKind::apiToken, "Stripe live key with a rather long title here",
                                            SecretEnvironment::production, *clock, systemRandom());
        changes.recordItem(kept.id, nullptr);
        // Goes only into the copied document, not into the open model. The vault file therefore
        // lacks the item until an answer takes it in.
        session.items.insert(session.items.begin(), kept);
        static_cast<void>(KeloUnwrittenChanges::keep(
            model->session().keptChanges()->folders().front(),
            KeloUnsavedDraftNotes::vaultIdentity(model->items().document()),
            "/home/user/Documents/Vaults/an older place of this vault.vornvault", session, changes, *key,
            systemRandom()));
        // The question belongs to an unlock, so the session is locked, the studio shown, and the
        // vault opened again with the kept change already in place.
        model->session().lockVault(std::nullopt);
        showStudio();
        unlock();
        ASSERT_TRUE(waitUntil([&] { return view->keptChangeQuestion() != nullptr; }));
        QMessageBox* question = view->keptChangeQuestion();
        EXPECT_NE(question->informativeText().indexOf(QStringLiteral("an older place of this vault.vornvault")), -1);
        EXPECT_LE(question->width(), view->width());
        // The question looks alike in all three rounds, so one picture is enough.
        if (std::string(answer) == "keptChange.takeIn") {
            save(*question, "kept-change-question");
        }
        // The strings in the loop are the object names of the buttons, which finds them in both
        // languages.
        auto* button = question->findChild<QPushButton*>(QString::fromUtf8(answer));
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(waitUntil([&] { return !model->session().keptChangeQuestion().has_value(); }));
        // Saves, background work and events are finished in this order before the file is read;
        // otherwise a taken-in item might not have reached the disk yet.
        flushSaves();
        model->context().waitForBackgroundWork();
        VornQtTestSupport::settle();
        // Reads the vault anew from disk, so the check does not rest on what the session holds in
        // memory.
        const VaultDocument onDisk = store->loadVault(vault, "correct horse");
        const bool written = std::any_of(onDisk.items.begin(), onDisk.items.end(),
                                         [&](const VaultItem& item) { return item.id == kept.id; });
        // With the next check this gives three outcomes: takeIn leaves the item in the file and 0
        // entries kept, discard leaves it out with 0 entries, later leaves it out with 1 entry
        // still waiting.
        EXPECT_EQ(written, std::string(answer) == "keptChange.takeIn");
        EXPECT_EQ(model->session().keptChanges()->entries(std::nullopt).size(),
                  std::string(answer) == "keptChange.later" ? 1U : 0U);
    }
}

// GoogleTest expands the suite when the run starts, so the tests defined below this line get both
// languages too.
INSTANTIATE_TEST_SUITE_P(Languages, StudioShotsTest, ::testing::Values(VornLanguage::en, VornLanguage::tr),
                         [](const ::testing::TestParamInfo<VornLanguage>& info) {
                             return info.param == VornLanguage::tr ? std::string("Turkish") : std::string("English");
                         });

TEST_P(StudioShotsTest, LongNamesAreCutNotSpilled)
{
    makeModel();
    // The file name and the vault name both contain tags, so a label that took them for rich text
    // would show bold or italic letters in the picture instead of the tags.
    model->vaultFiles().switchVaultFile(vaultFolder /
                                        "platform-team-staging-and-production-cluster-secrets-2026 <b>bold.vornvault");
    model->session().createNewVault(
        "Platform Team — Staging & Production Cluster Secrets for the Whole Year 2026 <i>x</i>", "correct horse", true,
        std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return model->session().isUnlocked(); }));
    // Clears the new recovery key and the toast, so that nothing shown for them covers the long
    // names.
    model->session().setGeneratedRecoveryKey(std::nullopt);
    model->context().setToastMessage(std::nullopt);
    showStudio();
    save(*view, "long-names-unlocked");
    model->session().lockVault(std::string("test"));
    VornQtTestSupport::settle();
    save(*view, "long-names-lock");
}

// The studio as the application builds it: every sidebar destination of the demo vault shows its real page, and
// the editor and import sheets open over it.
TEST_P(StudioShotsTest, EveryDestinationShowsItsRealPage)
{
    makeModel();
    // This test builds its view without showStudio, so it sets the language itself, again before
    // any widget exists.
    model->settingsAndLinks().setLanguage(GetParam());
    model->session().createInstantDemoVault();
    ASSERT_TRUE(waitUntil([&] { return model->session().isUnlocked(); }));
    // The recovery key, the demo password banner and the toast all follow from creating the demo
    // vault; without them the pictures show the pages alone.
    model->session().setGeneratedRecoveryKey(std::nullopt);
    model->session().setDemoPasswordBanner(std::nullopt);
    model->context().setToastMessage(std::nullopt);
    view = std::make_unique<MainKeloStudioView>(*model, keloStudioScreens());
    view->resize(shotSize());
    view->show();
    VornQtTestSupport::settle();
    ASSERT_NE(view->unlockedStudio(), nullptr);

    struct Page {
        KeloSidebarDestination destination;
        const char* name;
        std::function<bool(QWidget*)> isReal;
    };
    // The pages carry no Q_OBJECT of their own, so they are found by their C++ type.
    const auto itemPages = [](QWidget* page) {
        bool list = false;
        bool detail = false;
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            list = list || dynamic_cast<VaultItemListView*>(child) != nullptr;
            detail = detail || dynamic_cast<VaultItemDetailView*>(child) != nullptr;
        }
        return list && detail;
    };
    const std::vector<Page> pages = {
        {KeloSidebarDestination::allItems(), "page-all-items", itemPages},
        {KeloSidebarDestination::category(VaultItemKind::sshKey), "page-ssh-keys", itemPages},
        {KeloSidebarDestination::category(VaultItemKind::paymentCard), "page-cards", itemPages},
        {KeloSidebarDestination::didezoriro(), "page-didezoriro",
         [](QWidget* page) { return dynamic_cast<DidezoriroAuditView*>(page) != nullptr; }},
        {KeloSidebarDestination::generator(), "page-generator",
         [](QWidget* page) { return dynamic_cast<PasswordGeneratorView*>(page) != nullptr; }},
        {KeloSidebarDestination::sshAndEnv(), "page-ssh-and-env",
         [](QWidget* page) { return dynamic_cast<EnvRunnerAndSSHAgentView*>(page) != nullptr; }},
        {KeloSidebarDestination::settings(), "page-settings",
         [](QWidget* page) { return dynamic_cast<KeloSettingsView*>(page) != nullptr; }},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        model->items().setDestination(page.destination);
        // Selects the first item so that the detail side has something to show. The check for an
        // empty list comes first because front() must not be called on one.
        if (!page.destination.isToolPage() && !model->items().filteredItems().empty()) {
            model->items().setSelectedItemID(model->items().filteredItems().front().id);
        }
        VornQtTestSupport::settle();
        // Asked for again in each round, after events have been handled, because the destination
        // decides which page the studio holds.
        QWidget* shown = view->unlockedStudio()->page();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(page.isReal(shown));
        save(*view, page.name);
    }

    model->items().setDestination(KeloSidebarDestination::allItems());
    model->editorSheet().beginNewItem(VaultItemKind::login);
    VornQtTestSupport::settle();
    // The cast gives null both for a missing sheet and for one of another type, so this one check
    // covers both.
    ASSERT_NE(dynamic_cast<VaultItemEditorSheet*>(view->itemEditorSheet()), nullptr);
    save(*view->itemEditorSheet(), "sheet-editor");
    view->itemEditorSheet()->reject();
    VornQtTestSupport::settle();
    // Rejecting the dialog must also lower the model's flag, or the model would go on believing
    // that the editor is open.
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());

    model->vaultFiles().setShowImportExportSheet(true);
    VornQtTestSupport::settle();
    ASSERT_NE(dynamic_cast<ImportExportSheetView*>(view->importExportSheet()), nullptr);
    save(*view->importExportSheet(), "sheet-import-export");
}

// The item details whose values are long or masked, the settings with a banner above them, the version and logs
// tab and the language list opened.
TEST_P(StudioShotsTest, DetailsSettingsAndLanguageList)
{
    makeModel();
    model->settingsAndLinks().setLanguage(GetParam());
    model->session().createInstantDemoVault();
    ASSERT_TRUE(waitUntil([&] { return model->session().isUnlocked(); }));
    // Only the toast is cleared; the demo password banner stays, since this test wants pages
    // pictured with a banner above them.
    model->context().setToastMessage(std::nullopt);
    view = std::make_unique<MainKeloStudioView>(*model, keloStudioScreens());
    view->resize(shotSize());
    view->show();
    VornQtTestSupport::settle();
    ASSERT_NE(view->unlockedStudio(), nullptr);
    save(*view, "banner-all-items");
    for (VaultItemKind kind : {VaultItemKind::login, VaultItemKind::database, VaultItemKind::sshKey}) {
        model->items().setDestination(KeloSidebarDestination::category(kind));
        // Stops the test here if the demo vault has no item of this kind, before front() is called
        // on an empty list.
        ASSERT_FALSE(model->items().filteredItems().empty());
        model->items().setSelectedItemID(model->items().filteredItems().front().id);
        // Saving settles the widgets first, so the heights measured below belong to the finished
        // layout of this item.
        save(*view, std::string("detail-") + std::string(rawValue(kind)));
        // Masked secrets stay on one line, whatever the language's button widths leave them.
        // (The widgets carry no Q_OBJECT of their own, so they are found by their C++ type.)
        for (QWidget* block : view->findChildren<QWidget*>()) {
            if (dynamic_cast<VaultSecretPasswordBlock*>(block) == nullptr)
                continue;
            for (QWidget* child : block->findChildren<QWidget*>()) {
                if (auto* line = dynamic_cast<VaultBrowseLook::WrappedText*>(child)) {
                    // At a width of 100000 pixels the text has no need to wrap, so heightForWidth
                    // gives its height on one line. A secret wrapped onto a second line would be
                    // taller than that.
                    EXPECT_LE(line->height(), line->heightForWidth(100000)) << line->text().toStdString();
                }
            }
        }
    }
    model->items().setDestination(KeloSidebarDestination::settings());
    VornQtTestSupport::settle();
    auto* settings = dynamic_cast<KeloSettingsView*>(view->unlockedStudio()->page());
    ASSERT_NE(settings, nullptr);
    save(*view, "settings-security");
    // The fingerprint button's whole text fits beside its description, in either language.
    EXPECT_GE(settings->touchIDButton()->width(), settings->touchIDButton()->sizeHint().width());
    // Segment 1 is the version and logs tab; segment 0, clicked further down, returns to the tab
    // with the language picker.
    settings->tabPicker()->segment(1)->click();
    save(*view, "settings-version-logs");
    // Log categories stay on one line.
    for (QLabel* cell : settings->versionView()->findChildren<QLabel*>()) {
        // The category cells are picked out by their text, which stands in square brackets. Each
        // must be at least as wide as its size hint.
        if (cell->text().startsWith(u'[') && cell->text().endsWith(u']')) {
            EXPECT_GE(cell->width(), cell->sizeHint().width()) << cell->text().toStdString();
        }
    }
    settings->tabPicker()->segment(0)->click();
    QComboBox* languages = settings->languagePicker()->comboBox();
    languages->showPopup();
    VornQtTestSupport::settle();
    // A combo box opens its list in a window of its own, which a grab of the studio would not
    // contain, so that window is looked up through the list view.
    QWidget* popup = languages->view()->window();
    ASSERT_TRUE(popup->isVisible());
    save(*popup, "language-list");
    // The list is dark like the application's other menus.
    const QImage list = popup->grab().toImage();
    // Samples one pixel in the middle column, three rows up from the bottom edge: in an image 200
    // high that is row 197. qGray runs from 0 for black to 255 for white, so below 128 is the
    // darker half.
    EXPECT_LT(qGray(list.pixel(list.width() / 2, list.height() - 3)), 128);
    // Closes the popup while the combo box and the view still exist, ahead of the teardown.
    languages->hidePopup();
}
