/*
 * Drives the unlocked studio with simulated clicks and typing, then compares three things: the
 * widgets, the view model behind them, and the vault file on disk. A test normally starts with
 * openStudio(), which creates a vault with the password "correct horse" and builds the view over
 * the shared model. From there a click or a model call changes the model, the view follows it, and
 * saves and rotations finish later. So the tests poll with waitUntil(), let the widgets catch up
 * with settle(), and call flushSaves() before reading the file back.
 */
#include "KeloStudioScreenFixture.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QLabel>
#include <QPushButton>

#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"
#include "kelo/app/views/kit/ClipboardShieldBannerOverlay.h"
#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/kit/KeloEnvironmentChip.h"
#include "kelo/app/views/kit/KeloSidebarRow.h"
#include "kelo/app/views/studio/KeloSidebarView.h"
#include "kelo/app/views/studio/KeloUnlockedStudioView.h"
#include "kelo/app/app/KeloStudioWindowController.h"
#include <QMainWindow>
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"
#include "kelo/app/views/studio/RotateMasterPasswordSheet.h"
#include "kelo/app/views/studio/VaultChangedOnDiskSheet.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornToastBanner.h"
#include "vornkit/files/VornPrivateFile.h"

#include "VornWipeRecorder.h"

// Adds the main view to the base fixture's model, clock and stores. The view works on *model by
// reference, which fixes the order in both directions: the model is made before the view, and the
// view is destroyed before the model.
class StudioUnlockedTest : public KeloStudioScreenFixture {
protected:
    // Leaves a visible studio over an unlocked vault. Makers put into screens have to be there
    // before this call, because the view is constructed with screens here. The function returns
    // void because the ASSERT_ macros can be used only in a function that does.
    void openStudio(bool demo = false)
    {
        makeModel();
        model->session().createNewVault("Test Vault", "correct horse", demo, std::nullopt);
        // Creating the vault finishes later than the call that starts it. The view is built only
        // after the unlock, so that it can show the studio and not the lock screen, and
        // unlockedStudio() is set for the helpers below.
        ASSERT_TRUE(waitUntil([&] { return model->session().isUnlocked(); }));
        view = std::make_unique<MainKeloStudioView>(*model, screens);
        view->resize(minimumWidth, minimumHeight);
        view->show();
        VornQtTestSupport::settle();
        ASSERT_NE(view->unlockedStudio(), nullptr);
    }

    void TearDown() override
    {
        // The view goes first because it still uses the model that the base class tears down. The
        // settle() after it lets deferred Qt work, such as deletions, run while the model is still
        // there.
        view.reset();
        VornQtTestSupport::settle();
        KeloStudioScreenFixture::TearDown();
    }

    // Needs an open studio, since neither pointer is checked. The reference belongs to the current
    // view, so fetch it again after the view is rebuilt or a vault is switched.
    KeloSidebarView& sidebar() { return *view->unlockedStudio()->sidebar(); }

    // Declared before view, so it is destroyed after it.
    KeloStudioScreens screens;
    std::unique_ptr<MainKeloStudioView> view;
};

// A save another program's file refused while the file still opens with the session's key: no question is put;
// the change is merged at once, with no look at the disk, and the toast says what was merged, counting the change.
TEST_F(StudioUnlockedTest, ARefusedSaveIsMergedAtOnceAndTheToastSaysWhatWasMerged)
{
    openStudio();
    // The vault's own first save has to be finished before the other store writes. Otherwise it
    // could land on top of that write and there would be nothing to refuse.
    flushSaves();
    // A second store over the same folder plays the other program. It loads the file and saves the
    // same document back with the key it got from loading, so the file on disk changes while its
    // password and its items stay as they were.
    const VaultStore other(vaultFolder, testRounds, 10, VaultStore::Ports{systemClock(), systemRandom()});
    const std::filesystem::path vault = model->vaultFiles().activeVaultURL();
    const VaultCryptoEngine::DocumentOpenResult opened = other.loadVaultWithSessionKey(vault, "correct horse");
    other.saveVault(opened.document, *opened.sessionKey, vault);
    // The key came to this test with the opened document, so the test wipes it as soon as the save
    // no longer needs it.
    opened.sessionKey->zeroize();

    // This change starts the save that finds the file altered.
    model->items().upsertItem(
        VaultItem::makeNew(VaultItemKind::login, "Mine", SecretEnvironment::personal, *clock, systemRandom()));
    // The look at the disk never runs here: the test's timers fire only when told.
    ASSERT_TRUE(waitUntil([&] {
        // Waiting for a fragment keeps the loop simple and lets earlier toasts pass. The full
        // sentence, with its singular "change was", is compared further down.
        return model->context().toastMessage().value_or("").find("merged into it") != std::string::npos;
    }));
    VornQtTestSupport::settle();
    EXPECT_FALSE(model->session().diskChanges().holdsUnsavedChange());
    EXPECT_FALSE(model->session().diskChanges().vaultConflict().has_value());
    EXPECT_EQ(view->vaultChangedSheet(), nullptr);
    EXPECT_EQ(model->context().toastMessage().value_or(""),
              "default.vornvault was changed by another program; your unsaved change was merged into it.");
    flushSaves();
    // The vault was created empty and the other store added nothing, so exactly one item shows
    // both that the change reached the file and that merging did not double it.
    EXPECT_EQ(store->loadVault(vault, "correct horse").items.size(), 1u);
}

// While the session holds a change that is not on disk (after "Decide Later", after a save that failed for
// another reason), the window says so in its title and its status line, in either language; a save that reaches
// the disk takes both away.
TEST_F(StudioUnlockedTest, AChangeNotOnDiskShowsInTheTitleAndTheStatusLine)
{
    openStudio();
    flushSaves();
    // The controller makes a window of its own on the same model. The title is read from that
    // window and the status line from the view of openStudio(), so both have to follow the same
    // session state.
    KeloStudioWindowController controller(*model, screens);
    QMainWindow& window = controller.ensureWindow();
    KeloUnlockedStudioView& studio = *view->unlockedStudio();
    const QString plainTitle = QString::fromUtf8(KeloStudioWindowController::windowTitle);
    // isVisibleTo() asks whether the line would show if the view were shown, so the answer depends
    // on the line and its parents below the view, not on the state of the top window.
    const auto marked = [&] { return studio.unsavedStatusLine()->isVisibleTo(view.get()); };
    EXPECT_FALSE(marked());
    EXPECT_EQ(window.windowTitle(), plainTitle);
    const auto add = [&](const std::string& title) {
        model->items().upsertItem(
            VaultItem::makeNew(VaultItemKind::login, title, SecretEnvironment::personal, *clock, systemRandom()));
    };

    // One way to get an unsaved change: hold brings the session into that state and write ends it.
    // Both ways run one after the other on the same session, so write has to leave nothing unsaved
    // for the next round.
    struct Way {
        const char* name;
        std::function<void()> hold;
        std::function<void()> write;
    };
    const std::filesystem::path vault = model->vaultFiles().activeVaultURL();
    const std::vector<Way> ways = {
        {"Decide Later",
         [&] {
             // The outside save has to come before the failing write hook below is set, or it
             // would fail as well and the file would not have changed.
             const VaultStore other(vaultFolder, testRounds, 10, VaultStore::Ports{systemClock(), systemRandom()});
             const VaultCryptoEngine::DocumentOpenResult opened = other.loadVaultWithSessionKey(vault, "correct horse");
             other.saveVault(opened.document, *opened.sessionKey, vault);
             opened.sessionKey->zeroize();
             // Held: the merge that follows the refusal at once finds the disk full.
             VornPrivateFile::detail::setFileWriteForTesting([](int, const void*, std::size_t) -> ssize_t {
                 // Keeps the contract of write(): -1 as the result and the reason in errno. The
                 // code above the hook therefore sees an ordinary full disk.
                 errno = ENOSPC;
                 return -1;
             });
             // Added only once writes fail, so neither the save nor the merge that follows it can
             // reach the disk and the conflict has to be put to the user.
             add("Mine");
             const bool asked =
                 waitUntil([&] { return model->session().diskChanges().vaultConflict().has_value(); });
             // The hook is global, so it is taken away before the assertion. ASSERT_TRUE returns
             // from the lambda when it fails, and the hook would then stay set for whatever runs
             // next.
             VornPrivateFile::detail::setFileWriteForTesting(nullptr);
             ASSERT_TRUE(asked);
             // Dismissing takes away the question but not the change: the loop below still
             // requires holdsUnsavedChange() after this.
             model->session().diskChanges().dismissVaultConflict();
             VornQtTestSupport::settle();
         },
         [&] {
             // Writes work again by now, so this one call is enough to end the unsaved state. The
             // loop waits for that result.
             model->session().diskChanges().reloadVaultFromDisk();
         }},
        {"a save that failed",
         [&] {
             // The byte 0xff occurs in no valid UTF-8 text, and a title holding it is what makes
             // this save fail, with the disk itself in order. The blank after \xff also ends the
             // escape, which would otherwise take in any hex digits that follow.
             add(std::string("Bad \xff title"));
             ASSERT_TRUE(waitUntil([&] { return model->session().diskChanges().holdsUnsavedChange(); }));
         },
         [&] {
             for (const VaultItem& entry : model->items().document().items) {
                 if (entry.title.find('\xff') != std::string::npos) {
                     // Removing the one item that cannot be written lets the next save succeed.
                     // The loop stops right after it, because the deletion may change the list
                     // being walked.
                     model->items().permanentlyDeleteItem(entry);
                     break;
                 }
             }
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The round before ended in Turkish, so the language is set back before the English texts
        // are compared.
        model->settingsAndLinks().setLanguage(VornLanguage::en);
        way.hold();
        // An ASSERT that fails inside hold() leaves only that lambda. This check stops the test
        // itself when the state was not reached.
        ASSERT_TRUE(model->session().diskChanges().holdsUnsavedChange());
        VornQtTestSupport::settle();
        EXPECT_TRUE(marked());
        EXPECT_EQ(window.windowTitle(), plainTitle + QString::fromUtf8(" — Changes Not Saved to Disk"));
        EXPECT_EQ(studio.unsavedStatusText()->text(),
                  QStringLiteral("Not saved to disk: your changes are only in this window until a save succeeds."));
        // Nothing is saved or added between the two languages, so the new texts must come from the
        // language change alone.
        model->settingsAndLinks().setLanguage(VornLanguage::tr);
        VornQtTestSupport::settle();
        EXPECT_EQ(window.windowTitle(), plainTitle + QString::fromUtf8(" — Değişiklikler Diske Kaydedilmedi"));
        EXPECT_EQ(studio.unsavedStatusText()->text(),
                  QString::fromUtf8("Diske kaydedilmedi: değişiklikleriniz bir kayıt başarılı olana dek yalnızca bu "
                                    "pencerede."));
        way.write();
        ASSERT_TRUE(waitUntil([&] { return !model->session().diskChanges().holdsUnsavedChange(); }));
        VornQtTestSupport::settle();
        EXPECT_FALSE(marked());
        // The language is still Turkish here. The plain title is the same in both languages, so
        // the same constant serves before and after.
        EXPECT_EQ(window.windowTitle(), plainTitle);
    }
}

// The file given another password elsewhere: the sheet takes the current password, and the user's change is kept
// under it, never under the old one; the session goes on with the file's current password.
TEST_F(StudioUnlockedTest, APasswordChangedElsewhereIsTypedInTheSheetAndTheChangeKeptUnderIt)
{
    openStudio();
    flushSaves();
    const std::filesystem::path vault = model->vaultFiles().activeVaultURL();
    const VaultStore other(vaultFolder, testRounds, 10, VaultStore::Ports{systemClock(), systemRandom()});
    const VaultBiometricUnlock biometric(*keychain, *presence);
    // Rotates the file directly through the service, behind the session's back. The session goes
    // on with the key for "correct horse", which no longer opens the file. The result is not
    // needed here and is dropped on purpose.
    static_cast<void>(VaultMasterPasswordRotation(other, biometric)
                          .rotateMasterPasswordAndRecoveryKey(vault, "correct horse", "new horse", false));
    const auto add = [&](const std::string& title) {
        model->items().upsertItem(
            VaultItem::makeNew(VaultItemKind::login, title, SecretEnvironment::personal, *clock, systemRandom()));
    };
    const auto titles = [](const VaultDocument& document) {
        std::vector<std::string> names;
        for (const VaultItem& entry : document.items) {
            names.push_back(entry.title);
        }
        return names;
    };
    // As in the merge test the save is refused, but this time the session's key cannot open the
    // file, so the merge needs a password and the sheet appears.
    add("Mine");
    ASSERT_TRUE(waitUntil([&] { return view->vaultChangedSheet() != nullptr; }));
    auto* sheet = dynamic_cast<VaultChangedOnDiskSheet*>(view->vaultChangedSheet());
    ASSERT_NE(sheet, nullptr);
    // In this form the sheet offers a password field and no button for keeping a copy.
    EXPECT_EQ(sheet->keepCopyButton(), nullptr);
    ASSERT_NE(sheet->passwordField(), nullptr);
    // The field is still empty, and there is nothing to try without a password.
    EXPECT_FALSE(sheet->mergeButton()->isEnabled());
    // A password the file does not open with: said in the sheet, which stays for another.
    type(sheet->passwordField(), QStringLiteral("wrong horse"));
    QTest::mouseClick(sheet->mergeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->errorLabel()->isVisibleTo(sheet); }));
    VornQtTestSupport::settle();
    // The same pointer as before shows that the sheet stayed open and was not closed and replaced
    // by a new one.
    EXPECT_EQ(view->vaultChangedSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->errorLabel()->text().isEmpty());
    EXPECT_TRUE(model->session().diskChanges().holdsUnsavedChange());
    // The refused password is cleared from the field. The next one is therefore typed into an
    // empty field and not added to "wrong horse".
    EXPECT_TRUE(sheet->passwordField()->text().isEmpty());
    type(sheet->passwordField(), QStringLiteral("new horse"));
    ASSERT_TRUE(sheet->mergeButton()->isEnabled());
    QTest::mouseClick(sheet->mergeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        // Both are needed: the change has to be written, and the question about the conflict has
        // to be settled.
        return !model->session().diskChanges().holdsUnsavedChange() && !model->session().diskChanges().vaultConflict().has_value();
    }));
    flushSaves();
    EXPECT_TRUE(model->session().isUnlocked());
    // Merged into the vault itself, sealed only under the password the file takes now; no copy was needed.
    const auto holds = [&](const std::string& title) {
        // Reads the file from disk with the new password, not the model. The load throws if the
        // file is sealed under another one, so a true result covers the password and the content
        // together.
        const std::vector<std::string> names = titles(store->loadVault(vault, "new horse"));
        return std::find(names.begin(), names.end(), title) != names.end();
    };
    EXPECT_FALSE(std::filesystem::exists(vault.parent_path() / "default (my version).vornvault"));
    EXPECT_TRUE(holds("Mine"));
    EXPECT_ANY_THROW((void)store->loadVault(vault, "correct horse"));

    // An ordinary save after the merge. It shows that the session itself has gone over to the new
    // key: had it kept the old one, this save would be refused again or the file would not open
    // with "new horse".
    add("After");
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return !model->session().diskChanges().holdsUnsavedChange(); }));
    EXPECT_TRUE(holds("Mine"));
    EXPECT_TRUE(holds("After"));
}

TEST_F(StudioUnlockedTest, RotationFailsWithWrongPasswordThenRotatesAndClosesTheSheet)
{
    openStudio();
    // Creating the vault leaves a recovery key, and its banner, behind. The key and any toast are
    // cleared so that the toast and the banner checked below can come only from the rotations.
    model->session().setGeneratedRecoveryKey(std::nullopt);
    model->context().setToastMessage(std::nullopt);
    model->session().setShowRotatePasswordSheet(true);
    VornQtTestSupport::settle();
    auto* sheet = dynamic_cast<RotateMasterPasswordSheet*>(view->rotatePasswordSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isModal() || sheet->windowModality() == Qt::WindowModal);
    EXPECT_FALSE(sheet->submitButton()->isEnabled());

    // The sheet does not judge the current password itself. With all three fields filled in, the
    // button is enabled, and the rotation is what finds the password wrong.
    type(sheet->currentPasswordField(), QStringLiteral("wrong horse"));
    type(sheet->newPasswordField(), QStringLiteral("new horse"));
    EXPECT_TRUE(sheet->strengthPreview()->isVisible());
    type(sheet->confirmPasswordField(), QStringLiteral("new horse"));
    ASSERT_TRUE(sheet->submitButton()->isEnabled());
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    // One press, one rotation: the button waits for the outcome. The passwords leave the fields at once, rather
    // than waiting in them for the sheet to close.
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    for (QLineEdit* field : {sheet->currentPasswordField(), sheet->newPasswordField(), sheet->confirmPasswordField()}) {
        EXPECT_TRUE(field->text().isEmpty());
        // An empty field is not enough: a line edit with undo history could bring the password
        // back with one undo step.
        EXPECT_FALSE(field->isUndoAvailable());
    }
    ASSERT_TRUE(waitUntil([&] { return model->context().toastMessage().has_value(); }));
    EXPECT_TRUE(model->context().toastIsError());
    ASSERT_NE(view->toast(), nullptr);
    EXPECT_TRUE(view->toast()->isError());
    // After a failure the sheet stays open, so the user can try again in the same one.
    EXPECT_EQ(view->rotatePasswordSheet(), sheet);

    type(sheet->currentPasswordField(), QStringLiteral("correct horse"));
    type(sheet->newPasswordField(), QStringLiteral("new horse"));
    type(sheet->confirmPasswordField(), QStringLiteral("new horse"));
    EXPECT_TRUE(sheet->submitButton()->isEnabled());
    // A QPointer becomes null when its object is destroyed, so it tells a deleted sheet from a
    // hidden one. The plain sheet pointer must not be used after the sheet has closed.
    QPointer<QDialog> watched(sheet);
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model->session().showRotatePasswordSheet(); }));
    VornQtTestSupport::settle();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(view->rotatePasswordSheet(), nullptr);
    EXPECT_FALSE(model->context().toastIsError());
    // The key was cleared at the start, so a visible banner means that the rotation produced a new
    // one.
    EXPECT_TRUE(view->unlockedStudio()->recoveryBanner()->isVisible());
    flushSaves();
    EXPECT_NO_THROW((void)readVaultFile("new horse"));

    // Until "I Saved It" the new key waits in its pending file; the click removes it.
    const auto companion = VaultPendingRecoveryKey::pendingURL(model->vaultFiles().activeVaultURL());
    // The file has to exist first, or its absence after the click would prove nothing.
    EXPECT_TRUE(std::filesystem::exists(companion));
    QTest::mouseClick(view->unlockedStudio()->savedRecoveryKeyButton(), Qt::LeftButton);
    EXPECT_FALSE(model->session().generatedRecoveryKey().has_value());
    // The pending file is rewritten on a worker, never on the window's thread.
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(companion); }));
}

TEST_F(StudioUnlockedTest, TypingInTheRotateSheetCountsAsActivity)
{
    openStudio();
    // The sheet is built directly on the model's parts, without going through the view and its
    // flag, so just the wiring of its fields is tested.
    RotateMasterPasswordSheet sheet(model->context(), model->session(), model->settingsAndLinks());
    for (QLineEdit* field : {sheet.currentPasswordField(), sheet.newPasswordField(), sheet.confirmPasswordField()}) {
        // The test clock moves only when told. Advancing it before each field gives each its own
        // expected time: a field that did not report activity would leave the last date four
        // minutes behind.
        clock->advance(std::chrono::minutes(4));
        const auto typedAt = clock->now();
        type(field, QStringLiteral("x"));
        EXPECT_EQ(model->context().lastActivityDate(), typedAt);
    }
}

TEST_F(StudioUnlockedTest, RotateSheetSubmitRule)
{
    openStudio();
    RotateMasterPasswordSheet sheet(model->context(), model->session(), model->settingsAndLinks());
    // The submit rule by example: the current and the new password must not be empty, and the new
    // one must match its confirmation. Case and trailing blanks count, while a single character is
    // long enough. U+00E9 matches "e" followed by U+0301, because the two are the same text once
    // normalised.
    struct Case {
        const char* name;
        QString current, fresh, confirm;
        bool enabled;
    };
    const Case cases[] = {
        {"empty current", "", "a", "a", false},
        {"empty new", "x", "", "", false},
        {"case differs", "x", "abc", "abC", false},
        {"trailing blank", "x", "abc", "abc ", false},
        {"one character", "x", "a", "a", true},
        {"composed and decomposed", "x", QStringLiteral("\u00e9"), QStringLiteral("e\u0301"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets all three fields, so nothing carries over from the one before. The button
        // is looked at only after the last of them.
        sheet.currentPasswordField()->setText(c.current);
        sheet.newPasswordField()->setText(c.fresh);
        sheet.confirmPasswordField()->setText(c.confirm);
        EXPECT_EQ(sheet.submitButton()->isEnabled(), c.enabled);
    }
}

TEST_F(StudioUnlockedTest, RotateSheetComparesTheNewPasswordsOnlyThroughWipedCopies)
{
    openStudio();
    RotateMasterPasswordSheet sheet(model->context(), model->session(), model->settingsAndLinks());
    // Decomposed in one field, composed in the other: the comparison has to normalise both.
    const QString decomposed = QStringLiteral("S\u0327ifre-I\u0307-g\u0306u\u0308c\u0327-") + QString(40, QLatin1Char('x'));
    // Composing joins five letters with their combining marks: the 57 UTF-16 units of the
    // decomposed text become 12 + 40 = 52. The check that follows makes sure the two really
    // differ, since equal texts would not test the normalising.
    const QString composed = decomposed.normalized(QString::NormalizationForm_C);
    ASSERT_NE(decomposed, composed);
    sheet.currentPasswordField()->setText(QStringLiteral("correct horse"));
    sheet.newPasswordField()->setText(decomposed);

    // Created after the first two fields are filled, so the blocks it reports belong to the
    // comparison that setting the last field brings about.
    const VornWipeRecorder recorder;
    sheet.confirmPasswordField()->setText(composed);
    EXPECT_TRUE(sheet.submitButton()->isEnabled());
    const std::vector<VornWipeRecorder::Block> blocks = recorder.released();
    // all_of is true for an empty list as well. The count of whole copies at the end is what keeps
    // this check from passing with nothing recorded.
    EXPECT_TRUE(std::all_of(blocks.begin(), blocks.end(), [](const auto& block) { return block.zero; }));
    // Each field's UTF-8 and each normalised form are whole copies of a password, and every one was wiped.
    const auto wholeCopies = std::count_if(blocks.begin(), blocks.end(), [&](const auto& block) {
        // A QString holds two bytes per unit, so the 52 units of the composed text give a limit of
        // 104 bytes. Smaller blocks are not counted as whole copies, though the check above still
        // requires them to be zero.
        return block.size >= 2 * static_cast<std::size_t>(composed.size());
    });
    EXPECT_GE(wholeCopies, 4);
}

TEST_F(StudioUnlockedTest, SidebarShowsTheViewModelsCountsAndNavigates)
{
    openStudio(true);
    KeloSidebarView& bar = sidebar();
    // The demo vault has to bring items, both for counts worth comparing and for front() further
    // down, which needs a list that is not empty.
    ASSERT_GT(model->items().activeItemCount(), 0);
    EXPECT_EQ(bar.row(KeloSidebarDestination::allItems())->badge(), QString::number(model->items().activeItemCount()));
    EXPECT_EQ(bar.row(KeloSidebarDestination::favorites())->badge(), QString::number(model->items().favoriteCount()));
    // An empty trash shows no badge at all, not a zero. After one item is moved there, the badge
    // reads "1".
    EXPECT_FALSE(bar.row(KeloSidebarDestination::trash())->badge().has_value());
    // A category, unlike the trash, is expected to show its number whatever it is, zero included.
    for (const VaultItemKind kind : VaultItemKinds::allCases) {
        EXPECT_EQ(bar.row(KeloSidebarDestination::category(kind))->badge(),
                  QString::number(model->items().count(kind)));
    }
    EXPECT_FALSE(bar.row(KeloSidebarDestination::generator())->badge().has_value());
    EXPECT_FALSE(bar.row(KeloSidebarDestination::sshAndEnv())->badge().has_value());
    EXPECT_TRUE(bar.row(KeloSidebarDestination::allItems())->isSelected());

    // While the first audit runs there is no score to show; the report's own follows.
    model->tools().setDidezoriroReport(std::nullopt);
    EXPECT_FALSE(bar.row(KeloSidebarDestination::didezoriro())->badge().has_value());
    VaultDidezoriroReport report;
    report.healthScore = 41;
    model->tools().setDidezoriroReport(report);
    EXPECT_EQ(bar.row(KeloSidebarDestination::didezoriro())->badge(), QStringLiteral("41%"));
    // 41 lies below 60 and so falls in the lowest colour band. The bands themselves are tested in
    // BandsOfTheHealthScore.
    EXPECT_EQ(bar.row(KeloSidebarDestination::didezoriro())->accent(), KeloSidebarView::healthColour(41));

    // Moving an item to the trash updates the counts at once.
    const VaultItem first = model->items().document().items.front();
    const std::int64_t before = model->items().activeItemCount();
    // No settle() comes before the badges are read, so the update has to happen within this call.
    model->items().moveToTrash(first);
    EXPECT_EQ(bar.row(KeloSidebarDestination::allItems())->badge(), QString::number(before - 1));
    EXPECT_EQ(bar.row(KeloSidebarDestination::trash())->badge(), QStringLiteral("1"));

    const auto database = KeloSidebarDestination::category(VaultItemKind::database);
    QTest::mouseClick(bar.row(database), Qt::LeftButton);
    EXPECT_EQ(model->items().destination(), database);
    EXPECT_TRUE(bar.row(database)->isSelected());
    EXPECT_FALSE(bar.row(KeloSidebarDestination::allItems())->isSelected());
    EXPECT_EQ(view->unlockedStudio()->pageKind(), KeloUnlockedStudioView::PageKind::items);
    // Kept to compare addresses. Going from one list of items to another reuses this page and
    // changes only what it lists, while Settings brings in another widget. The pointer is not
    // followed afterwards, as the old page may be gone by then.
    QWidget* itemsPage = view->unlockedStudio()->page();
    QTest::mouseClick(bar.row(KeloSidebarDestination::favorites()), Qt::LeftButton);
    EXPECT_EQ(view->unlockedStudio()->page(), itemsPage);
    QTest::mouseClick(bar.row(KeloSidebarDestination::settings()), Qt::LeftButton);
    VornQtTestSupport::settle();
    EXPECT_EQ(view->unlockedStudio()->pageKind(), KeloUnlockedStudioView::PageKind::settings);
    EXPECT_NE(view->unlockedStudio()->page(), itemsPage);
}

// The filter holds one environment or none. Clicking another chip replaces it, clicking the
// selected chip clears it, and the reset button shows only while a filter is set.
TEST_F(StudioUnlockedTest, EnvironmentChipsToggleOneFilter)
{
    openStudio();
    KeloSidebarView& bar = sidebar();
    EXPECT_FALSE(bar.resetFilterButton()->isVisible());
    QTest::mouseClick(bar.chip(SecretEnvironment::staging), Qt::LeftButton);
    EXPECT_EQ(model->items().environmentFilter(), SecretEnvironment::staging);
    EXPECT_TRUE(bar.resetFilterButton()->isVisible());
    QTest::mouseClick(bar.chip(SecretEnvironment::production), Qt::LeftButton);
    EXPECT_EQ(model->items().environmentFilter(), SecretEnvironment::production);
    EXPECT_TRUE(bar.chip(SecretEnvironment::production)->isSelected());
    EXPECT_FALSE(bar.chip(SecretEnvironment::staging)->isSelected());
    QTest::mouseClick(bar.chip(SecretEnvironment::production), Qt::LeftButton);
    EXPECT_FALSE(model->items().environmentFilter().has_value());
    EXPECT_FALSE(bar.resetFilterButton()->isVisible());
}

// Needs no fixture, because healthColour() is static and depends on the score alone. Both sides of
// each edge are listed: 85 to 100 is success, 60 to 84 is warning, and below that is danger. A
// score above the range, such as 101, also counts as danger and not as a very good one.
TEST(KeloSidebarHealthTest, BandsOfTheHealthScore)
{
    const std::pair<std::int64_t, QColor> cases[] = {
        {100, VornGlassTokens::success()}, {85, VornGlassTokens::success()}, {84, VornGlassTokens::warning()},
        {60, VornGlassTokens::warning()},  {59, VornGlassTokens::danger()},  {0, VornGlassTokens::danger()},
        {101, VornGlassTokens::danger()},
    };
    for (const auto& [score, colour] : cases) {
        EXPECT_EQ(KeloSidebarView::healthColour(score), colour) << score;
    }
}

TEST_F(StudioUnlockedTest, SheetsFollowTheirFlagsBothWays)
{
    int editorsMade = 0;
    std::optional<VaultItemKind> editorKind;
    // Stands in for the real editor: it counts how often it is called and records which kind it
    // was asked for. The dialog belongs to the parent it is given. It has to be in place before
    // openStudio() builds the view.
    screens.itemEditor = [&](KeloStudioViewModel&, std::optional<VaultItem>, VaultItemKind kind, QWidget* parent) {
        ++editorsMade;
        editorKind = kind;
        return new QDialog(parent);
    };
    openStudio();
    model->items().setDestination(KeloSidebarDestination::category(VaultItemKind::apiToken));
    QTest::mouseClick(view->unlockedStudio()->newItemButton(), Qt::LeftButton);
    ASSERT_NE(view->itemEditorSheet(), nullptr);
    // A new item takes its kind from the category that is open in the sidebar.
    EXPECT_EQ(editorKind, VaultItemKind::apiToken);
    // Closed by the user: the flag goes down.
    view->itemEditorSheet()->reject();
    VornQtTestSupport::settle();
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
    EXPECT_EQ(view->itemEditorSheet(), nullptr);

    model->items().setDestination(KeloSidebarDestination::trash());
    QTest::mouseClick(view->unlockedStudio()->newItemButton(), Qt::LeftButton);
    // The trash names no kind, so the editor falls back to a login.
    EXPECT_EQ(editorKind, VaultItemKind::login);
    EXPECT_EQ(editorsMade, 2);

    // Import and export has no screen in this build: a placeholder sheet stands in.
    QTest::mouseClick(view->unlockedStudio()->importExportButton(), Qt::LeftButton);
    // Watched through a QPointer because the lock is expected to destroy the sheet, not just hide
    // it. The second editor sheet has not been closed either, so the lock has two sheets to deal
    // with.
    QPointer<QDialog> importExport = view->importExportSheet();
    ASSERT_FALSE(importExport.isNull());
    // A lock clears every flag, which closes the sheets.
    QTest::mouseClick(view->unlockedStudio()->lockButton(), Qt::LeftButton);
    VornQtTestSupport::settle();
    EXPECT_TRUE(importExport.isNull());
    EXPECT_EQ(view->itemEditorSheet(), nullptr);
    EXPECT_NE(view->lockScreen(), nullptr);
}

TEST_F(StudioUnlockedTest, ASavedEditorSheetClosesOnceAsAccepted)
{
    // Uses the real editor sheet, since its own way of closing after a save is what is tested
    // here.
    screens.itemEditor = [](KeloStudioViewModel& vm, std::optional<VaultItem> item, VaultItemKind kind,
                            QWidget* parent) {
        return new VaultItemEditorSheet(vm.context(), vm.items(), vm.editorSheet(), vm.settingsAndLinks(),
                                        std::move(item), kind, parent);
    };
    openStudio();
    QTest::mouseClick(view->unlockedStudio()->newItemButton(), Qt::LeftButton);
    VornQtTestSupport::settle();
    auto* sheet = dynamic_cast<VaultItemEditorSheet*>(view->itemEditorSheet());
    ASSERT_NE(sheet, nullptr);
    auto* title = sheet->findChild<QLineEdit*>(QStringLiteral("editor.title"));
    ASSERT_NE(title, nullptr);
    type(title, QStringLiteral("Deploy key"));
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    // Saving closes the sheet and also lowers the flag that the view follows. If both ended the
    // dialog, finished would be emitted twice, so the spy is attached before the click and has to
    // count exactly one.
    QSignalSpy finished(sheet, &QDialog::finished);

    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // Checked without a settle(), so closing and lowering the flag have to take effect during the
    // click itself.
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
    EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
    EXPECT_EQ(view->itemEditorSheet(), nullptr);
    ASSERT_EQ(model->items().filteredItems().size(), 1u);
    EXPECT_EQ(model->items().filteredItems().front().title, "Deploy key");
}

TEST_F(StudioUnlockedTest, SpotlightCallsTheCallbackWhenSet)
{
    openStudio();
    // No callback is set yet, and the button has to cope with that. The counter shows afterwards
    // that this click was not kept for later: it ends at 1, not 2.
    QTest::mouseClick(view->unlockedStudio()->spotlightButton(), Qt::LeftButton);
    int toggles = 0;
    model->settingsAndLinks().setOnToggleQuickSearchHUD([&] { ++toggles; });
    QTest::mouseClick(view->unlockedStudio()->spotlightButton(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
}

TEST_F(StudioUnlockedTest, CopiedRecoveryKeyStartsTheClipboardCountdownOverTheStudio)
{
    openStudio();
    // Creating the vault also generated a recovery key, so its banner is already there to copy
    // from.
    ASSERT_TRUE(view->unlockedStudio()->recoveryBanner()->isVisible());
    QTest::mouseClick(view->unlockedStudio()->copyRecoveryKeyButton(), Qt::LeftButton);
    VornQtTestSupport::settle();
    ASSERT_TRUE(view->clipboardOverlay()->isVisible());
    EXPECT_TRUE(view->clipboardOverlay()->lineText().startsWith(QStringLiteral("Clipboard Shield: Recovery Key")));
    ASSERT_NE(view->toast(), nullptr);
    // The toast moves into place with an animation, and its geometry is final only after that, so
    // the test waits for its length plus a margin of 100 ms.
    QTest::qWait(MainKeloStudioView::toastAnimationMs + 100);
    // The banner sits above the toast, both inside the window.
    EXPECT_LT(view->clipboardOverlay()->geometry().bottom(), view->toast()->geometry().top());
    // Since y grows downwards, a bottom edge no greater than the view's height means that the
    // toast does not hang out of the window.
    EXPECT_LE(view->toast()->geometry().bottom(), view->height());
    QTest::mouseClick(view->clipboardOverlay()->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(view->clipboardOverlay()->isVisible());
}

TEST_F(StudioUnlockedTest, LanguageChangeRetitlesTheOpenStudio)
{
    openStudio();
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    VornQtTestSupport::settle();
    // Fetched after the change has settled, so the texts are read from the studio the view shows
    // now.
    KeloUnlockedStudioView* studio = view->unlockedStudio();
    EXPECT_EQ(studio->lockButton()->text(), QStringLiteral("Kilitle"));
    EXPECT_EQ(studio->lockButton()->toolTip(), QStringLiteral("Kasayı Kilitle (Ctrl+L)"));
    EXPECT_EQ(studio->newItemButton()->text(), QStringLiteral("Yeni Öğe"));
    EXPECT_EQ(studio->spotlightButton()->text(), QStringLiteral("Spotlight Shift+Ctrl+Alt+P"));
    EXPECT_EQ(sidebar().row(KeloSidebarDestination::allItems())->title(), QStringLiteral("Tüm Öğeler"));
    EXPECT_EQ(sidebar().row(KeloSidebarDestination::didezoriro())->title(), QStringLiteral("Didezoriro"));
}

TEST_F(StudioUnlockedTest, VaultMenusListRecentFilesAndSwitch)
{
    openStudio();
    const std::filesystem::path first = model->vaultFiles().activeVaultURL();
    // The view is taken down while the active vault changes and is built again over the second
    // one. References into the old view are no longer valid from here.
    view.reset();
    model->vaultFiles().switchVaultFile(vaultFolder / "work & play.vornvault");
    createVault("second");
    const std::filesystem::path second = model->vaultFiles().activeVaultURL();
    view = std::make_unique<MainKeloStudioView>(*model, screens);
    view->show();
    VornQtTestSupport::settle();

    // In the sidebar the active file is checked, and choosing it changes nothing.
    KeloSidebarView& bar = sidebar();
    // The entries are filled in by this call. Each carries its file's path as its data, which is
    // what the loop compares.
    bar.refreshVaultMenu();
    QList<QAction*> checked;
    QAction* other = nullptr;
    for (QAction* action : bar.vaultMenu()->actions()) {
        if (action->isChecked()) {
            checked.append(action);
        } else if (action->data().toString() == QString::fromStdString(first.string())) {
            other = action;
        }
    }
    ASSERT_EQ(checked.size(), 1);
    // Qt reads a single "&" in a menu text as the mark of a shortcut letter. It has to be doubled
    // for the name "work & play" to show as it is.
    EXPECT_EQ(checked.front()->text(), QStringLiteral("work && play.vornvault"));
    checked.front()->trigger();
    EXPECT_TRUE(model->session().isUnlocked());
    ASSERT_NE(other, nullptr);
    // Switching to another file locks the session, as the password of one vault says nothing about
    // the next. The lock screen then asks for the password of the file just chosen.
    other->trigger();
    VornQtTestSupport::settle();
    EXPECT_FALSE(model->session().isUnlocked());
    EXPECT_EQ(model->vaultFiles().activeVaultURL(), first);
    ASSERT_NE(view->lockScreen(), nullptr);
    EXPECT_TRUE(view->lockScreen()->showsUnlockForm());

    // On the lock screen, choosing the active file switches to it all the same.
    const auto chooseOnLockScreen = [&](const std::filesystem::path& file) {
        // Refreshed for each choice, because the switch before it changed which file is active.
        view->lockScreen()->refreshVaultMenu();
        for (QAction* action : view->lockScreen()->vaultMenu()->actions()) {
            if (action->data().toString() == QString::fromStdString(file.string())) {
                action->trigger();
                // Returns right after the trigger, as the switch may rebuild the menu whose
                // actions are being walked.
                return;
            }
        }
        // Without this a missing entry would end the loop quietly, and the checks after it would
        // fail with no hint of the reason.
        ADD_FAILURE() << "no entry for " << file;
    };
    QSignalSpy switched(&model.get()->vaultFiles(), &KeloStudioVaultFiles::activeVaultURLChanged);
    chooseOnLockScreen(first);
    // The path stays the same, yet the signal is still expected once: on the lock screen, choosing
    // the active file is a real switch, unlike in the sidebar.
    EXPECT_EQ(switched.count(), 1);
    chooseOnLockScreen(second);
    EXPECT_EQ(model->vaultFiles().activeVaultURL(), second);
}

TEST_F(StudioUnlockedTest, PagesComeFromTheirMakersOneAtATime)
{
    int settingsMade = 0;
    screens.settings = [&](KeloStudioViewModel&, QWidget* parent) {
        ++settingsMade;
        auto* page = new QLabel(QStringLiteral("settings page"), parent);
        page->setObjectName(QStringLiteral("settings"));
        return page;
    };
    openStudio();
    // Pages are made when they are first shown, not when the studio opens.
    EXPECT_EQ(settingsMade, 0);
    model->items().setDestination(KeloSidebarDestination::settings());
    ASSERT_NE(view->unlockedStudio()->page(), nullptr);
    EXPECT_EQ(view->unlockedStudio()->page()->objectName(), QStringLiteral("settings"));
    model->items().setDestination(KeloSidebarDestination::settings());
    // Setting the destination that is already open keeps its page, so the maker is not called
    // again.
    EXPECT_EQ(settingsMade, 1);
    // A page without a maker gets a stand-in, never a gap.
    model->items().setDestination(KeloSidebarDestination::generator());
    EXPECT_EQ(view->unlockedStudio()->pageKind(), KeloUnlockedStudioView::PageKind::generator);
    EXPECT_NE(view->unlockedStudio()->page(), nullptr);
    model->items().setDestination(KeloSidebarDestination::settings());
    // Just one page is kept at a time. Going to the generator gave up the settings page, so coming
    // back needs a new one: 1 becomes 2.
    EXPECT_EQ(settingsMade, 2);
}

TEST_F(StudioUnlockedTest, ASecondRotationWhileOneRunsIsIgnored)
{
    openStudio();
    model->session().rotateMasterPassword("correct horse", "first new");
    // The flag is up as soon as the call returns, before the work is done. That is what lets the
    // second call see that a rotation is running.
    EXPECT_TRUE(model->session().isRotatingMasterPassword());
    // Gives the same, still valid current password, so it is turned away because of the rotation
    // in progress and not because of a wrong password.
    model->session().rotateMasterPassword("correct horse", "second new");
    ASSERT_TRUE(waitUntil([&] { return !model->session().isRotatingMasterPassword(); }));
    VornQtTestSupport::settle();
    flushSaves();
    EXPECT_NO_THROW((void)readVaultFile("first new"));
    // The file has to reject the second password, which shows that the later call left no trace.
    EXPECT_ANY_THROW((void)readVaultFile("second new"));
}

// A selected row is drawn bolder, but never at the cost of its title: at 1280 px, in both languages, each row shows
// the same title selected as not.
TEST_F(StudioUnlockedTest, SelectingASidebarRowNeverCutsItsTitle)
{
    openStudio(true);
    view->resize(1280, 820);
    VornQtTestSupport::settle();
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        model->settingsAndLinks().setLanguage(language);
        VornQtTestSupport::settle();
        for (const KeloSidebarDestination destination :
             {KeloSidebarDestination::sshAndEnv(), KeloSidebarDestination::generator(), KeloSidebarDestination::settings(),
              KeloSidebarDestination::category(VaultItemKind::database), KeloSidebarDestination::trash()}) {
            KeloSidebarRow* row = sidebar().row(destination);
            ASSERT_NE(row, nullptr);
            SCOPED_TRACE(row->title().toStdString());
            // The list leaves out All Items, which is selected at the start and again after each
            // round, so each row is met unselected first.
            ASSERT_FALSE(row->isSelected());
            // The title as the row draws it, which may be shorter than title(). Taken before the
            // click, it is what the bolder selected form has to match.
            const QString plain = row->shownTitle();
            QTest::mouseClick(row, Qt::LeftButton);
            VornQtTestSupport::settle();
            ASSERT_TRUE(row->isSelected());
            EXPECT_EQ(row->shownTitle(), plain);
            QTest::mouseClick(sidebar().row(KeloSidebarDestination::allItems()), Qt::LeftButton);
            VornQtTestSupport::settle();
        }
    }
    // The loop compares a row only with itself, and a title cut the same way in both states would
    // pass there. Comparing the longest case with its full text rules that out, here in Turkish,
    // the language the loop ended with, and then in English.
    EXPECT_EQ(sidebar().row(KeloSidebarDestination::sshAndEnv())->shownTitle(),
              QStringLiteral("SSH Agent & .env Çalıştır"));
    model->settingsAndLinks().setLanguage(VornLanguage::en);
    QTest::mouseClick(sidebar().row(KeloSidebarDestination::sshAndEnv()), Qt::LeftButton);
    VornQtTestSupport::settle();
    EXPECT_EQ(sidebar().row(KeloSidebarDestination::sshAndEnv())->shownTitle(), QStringLiteral("SSH Agent & .env Runner"));
    VornQtTestSupport::shot(*view, "studio-sidebar-ssh-selected-1280", 1280);
}

// With the demo vault's banners above the studio at the default window size, Settings and the other tools stay in
// view in the sidebar, without scrolling.
TEST_F(StudioUnlockedTest, ToolsStayReachableBelowTheBanners)
{
    openStudio(true);
    // Set by hand, so that both banners are above the studio and leave the sidebar the least
    // height.
    model->session().setDemoPasswordBanner(std::string("Demo vault active"));
    view->resize(1280, 820);
    VornQtTestSupport::settle();
    ASSERT_TRUE(view->unlockedStudio()->demoBanner()->isVisible());
    ASSERT_TRUE(view->unlockedStudio()->recoveryBanner()->isVisible());
    for (const KeloSidebarDestination destination :
         {KeloSidebarDestination::settings(), KeloSidebarDestination::generator(), KeloSidebarDestination::didezoriro()}) {
        KeloSidebarRow* row = sidebar().row(destination);
        ASSERT_NE(row, nullptr);
        // The visible region is clipped by the parents of the row, including a scrolling one. It
        // has the full size of the row only if no edge is scrolled out of view.
        const QRect shown = row->visibleRegion().boundingRect();
        EXPECT_EQ(shown.size(), row->size());
        // Maps the row into the view's coordinates, to make sure that it also lies inside the
        // window as a whole.
        EXPECT_TRUE(view->rect().contains(QRect(row->mapTo(view.get(), QPoint(0, 0)), row->size())));
    }
}

