/*
 * Drives the app's own buttons, menus, tray, links and commands to end a vault session, then
 * checks what happens to a change that the vault file refuses. A second store re-seals the same
 * file under a new password, so the running session is left with an edit it cannot write. The
 * tests then ask for a lock, a quit or a vault switch, answer the sheet that appears, and compare
 * session state, file contents, log line and quit count. Work runs in the background, so each
 * request or answer has to settle before its result is read. The refused state is rebuilt for each
 * round, because an answer may leave the vault locked, unlocked or switched.
 */
#include "KeloShellTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "SystemSources.h"
#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/KeloStudioWindowController.h"
#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/MenuBarKeloPopoverView.h"
#include "kelo/app/app/VornKeloMain.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/views/studio/KeloUnlockedStudioView.h"
#include "kelo/app/views/studio/VaultChangedOnDiskSheet.h"
#include "kelo/app/views/studio/VaultLockQuestionSheet.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "vornkit/desktop/menu/VornAppMenuController.h"
#include "vornkit/suite/VornSuiteApp.h"

namespace {

namespace fs = std::filesystem;

// Every lock and quit the user can ask for, while the session holds a change no write can take (the file was
// given another password elsewhere): each ends in the lock's question, and each answer does what it says.
class KeloRequestedLockTest : public KeloShellFixture {
protected:
    // The delegate has to exist before the menus, whose configuration is built from it. The quit
    // action is replaced by a counter, so a quit can be observed while the test process keeps
    // running.
    void SetUp() override
    {
        KeloShellFixture::SetUp();
        screens = keloStudioScreens();
        makeDelegate().applicationDidFinishLaunching();
        delegate->setQuitAction([this] { ++quits; });
        menus = std::make_unique<VornAppMenuController>(VornKeloMain::menuConfiguration(*delegate));
        // Works on the same folder as the session under test but bypasses it, so the session
        // learns of these writes only through the file.
        other = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports{systemClock(), systemRandom()});
    }

    // The menus were configured from the delegate, so they are released before the base fixture
    // takes down its own state.
    void TearDown() override
    {
        menus.reset();
        KeloShellFixture::TearDown();
    }

    // Read from the view model at each call, so the path follows a vault switch. A test that needs
    // the earlier file afterwards must keep its own copy of the path.
    [[nodiscard]] fs::path vault() const { return delegate->viewModel().vaultFiles().activeVaultURL(); }

    // A vault whose save of "Mine" was refused because another program re-sealed it under "new horse" and
    // added "Theirs".
    void holdAChangeNoWriteCanTake()
    {
        // Rounds share one fixture, and the last one left a vault sealed under "new horse" with
        // its backups. Emptying the folder lets the next vault start again from "correct horse".
        fs::remove_all(vaultFolder);
        fs::create_directories(vaultFolder);
        // After a cancelled question the session is still open and still holds its change.
        // Discarding it here locks without asking, so creation starts from a locked session.
        if (vm().session().isUnlocked()) {
            vm().session().lockDiscardingChange();
        }
        createAndUnlock();
        // The new vault has to be completely written before the other store rotates it; a late
        // save from the session could otherwise mix with the rotation.
        flushSaves();
        const VaultBiometricUnlock biometric(*keychain, *presence);
        // From here on the file answers to "new horse", while the running session was unlocked
        // with "correct horse". This mismatch is what makes the session's next save impossible.
        static_cast<void>(VaultMasterPasswordRotation(*other, biometric)
                              .rotateMasterPasswordAndRecoveryKey(vault(), "correct horse", "new horse", false));
        // Opening returns the document together with its session key. The key seals the changed
        // document again without another password, and is wiped only after that save has used it.
        VaultCryptoEngine::DocumentOpenResult opened = other->loadVaultWithSessionKey(vault(), "new horse");
        VaultItem theirs;
        theirs.id = VornUUID::random();
        theirs.title = "Theirs";
        opened.document.items.push_back(theirs);
        other->saveVault(opened.document, *opened.sessionKey, vault());
        opened.sessionKey->zeroize();
        // Added after the re-sealing on purpose. An earlier "Mine" would have been saved under the
        // old password and carried along by the rotation, leaving nothing unsaved to ask about.
        addLogin("Mine");
        flushSaves();
        ASSERT_TRUE(waitUntil([&] { return vm().session().diskChanges().holdsUnsavedChange(); }));
        // Taken last, so the bytes already include "Theirs" and the new seal. A later comparison
        // with them shows whether anything was written while the question was still open.
        vaultBefore = VornTestFiles::readBytes(vault());
    }

    // Waits for the writes first and lets Qt settle second, so the interface can react to the
    // outcome of a save before a test looks at it.
    void flushSaves()
    {
        vm().persistenceCoordinator().waitForIdle();
        VornQtTestSupport::settle();
    }

    // One finished step can start another: a merge is followed by a lock, and a lock by a quit or
    // a switch. Several rounds let such a chain run out, where a single wait could stop halfway.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            flushSaves();
            vm().context().waitForBackgroundWork();
            VornQtTestSupport::settle();
        }
    }

    // Null when no question is showing. Tests also compare the pointer with an earlier one, to
    // prove that a refused password left the same sheet standing instead of opening a new one.
    [[nodiscard]] VaultLockQuestionSheet* question() const
    {
        return visible<VaultLockQuestionSheet>();
    }

    // The screens declare no meta-object of their own: found by their C++ type.
    template <typename T>
    [[nodiscard]] T* visible() const
    {
        // Lists the window's descendants at every depth and tests each by cast. Hidden widgets are
        // passed over, so a closed sheet that has not been deleted yet counts as gone.
        for (QWidget* widget : delegate->studioWindowController()->window()->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<T*>(widget); found != nullptr && widget->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    // Matches the exact item text and returns the first hit across the menus. Without a match it
    // records a failure and returns null.
    QAction* menuAction(const QString& title)
    {
        for (QMenu* menu : menus->menus()) {
            // Brings the menu up to date before its items are read, as the items may depend on
            // whether the vault is locked.
            menus->menuNeedsUpdate(menu);
            for (QAction* candidate : menu->actions()) {
                if (candidate->text() == title) {
                    return candidate;
                }
            }
        }
        ADD_FAILURE() << "no menu item " << title.toStdString();
        return nullptr;
    }

    // Rebuilds the tray menu before searching it, so the action found belongs to the current
    // state. Look the action up again for each use rather than keeping the pointer from an earlier
    // call.
    QAction* trayAction(const QString& title)
    {
        MenuBarKeloController& tray = *delegate->menuBarController();
        tray.rebuildContextMenu();
        for (QAction* candidate : tray.contextMenu()->actions()) {
            if (candidate->text() == title) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no tray item " << title.toStdString();
        return nullptr;
    }

    // The sheet over the dimmed window, as the user sees it, saved as `<name>.png` when VORNKELO_SHOTS_DIR names a
    // folder.
    static void saveOverWindow(QWidget& window, QWidget& sheet, const std::string& name)
    {
        const char* folder = std::getenv("VORNKELO_SHOTS_DIR");
        if (folder == nullptr) {
            return;
        }
        // Window and sheet are grabbed separately and put together by hand: the window is darkened
        // with black at alpha 90 of 255, then the sheet is drawn centred, 60 pixels from the top.
        // A 900 pixel wide window and a 500 pixel wide sheet give a left edge of (900 - 500) / 2 =
        // 200.
        QImage shot = window.grab().toImage();
        const QImage asked = sheet.grab().toImage();
        QPainter painter(&shot);
        painter.fillRect(shot.rect(), QColor(0, 0, 0, 90));
        painter.drawImage((shot.width() - asked.width()) / 2, 60, asked);
        // Finishes drawing on the image before it is written out.
        painter.end();
        fs::create_directories(folder);
        shot.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }

    [[nodiscard]] static bool holds(const VaultDocument& document, const std::string& title)
    {
        return std::any_of(document.items.begin(), document.items.end(),
                           [&](const VaultItem& entry) { return entry.title == title; });
    }

    // One route by which a user can end the session. The name only labels failures; the reason is
    // compared word for word with the security log, so it must change together with the text the
    // app logs.
    struct Way {
        const char* name;
        // True when the answered question must also run the quit action once, on top of locking
        // the vault.
        bool quits;
        std::function<void()> ask;
        // What the lock is asked with, and logged with once answered.
        std::string reason;
    };

    // The lock's line in the log once the question is answered: why it was asked, and what the answer did.
    [[nodiscard]] std::string lastLockLogged() const
    {
        // The newest entry comes first, so the front one belongs to the lock that just happened.
        // An empty log gives an empty string, which matches no expected line.
        const std::vector<std::string> security = delegateLog("security"); // newest first
        return security.empty() ? std::string() : security.front();
    }

    [[nodiscard]] static std::string answeredLock(const std::string& reason, bool merged)
    {
        // For the reason "toolbar button" and a merge this gives "Vault locked (toolbar button;
        // unsaved change merged first)".
        return "Vault locked (" + reason + (merged ? "; unsaved change merged first)" : "; unsaved change discarded)");
    }

    // The entries look up their widgets and actions when they are run, not when the table is
    // built, because locking and unlocking between rounds can replace them. An assertion that
    // fails inside an entry ends only that entry; the caller's own checks still follow.
    [[nodiscard]] std::vector<Way> ways()
    {
        return {
            {"toolbar",
             false,
             [this] {
                 // The toolbar button sits in the unlocked studio view, so the window has to be
                 // open and settled before the view can be found.
                 delegate->openStudioWindow();
                 VornQtTestSupport::settle();
                 auto* studio = visible<KeloUnlockedStudioView>();
                 ASSERT_NE(studio, nullptr);
                 studio->lockButton()->click();
             },
             "toolbar button"},
            {"Ctrl+L menu",
             false,
             [this] { menus->handleMenuAction(menuAction(QStringLiteral("Lock Vault Now"))); },
             "Ctrl+L menu"},
            {"tray popover",
             false,
             [this] {
                 MenuBarKeloController& tray = *delegate->menuBarController();
                 tray.showPopover();
                 ASSERT_NE(tray.popoverView(), nullptr);
                 tray.popoverView()->lockButton()->click();
             },
             "menu bar popover"},
            {"tray menu", false, [this] { trayAction(QStringLiteral("Lock Vault Now"))->trigger(); }, "menu bar action"},
            {"lock link", false, [this] { delegate->openURLs({QStringLiteral("vornkelo://lock")}); }, "vornkelo://lock"},
            {"suite command",
             false,
             [this] {
                 VornSuiteCommandEnvelope envelope;
                 // Each round sends a command with an id of its own, so no round repeats an
                 // earlier command. The source app set below also appears in the expected reason,
                 // so the two must stay the same.
                 envelope.id = VornUUID::random();
                 envelope.sourceApp = VornSuiteApp::vornGuard;
                 envelope.kind = VornSuiteCommandKind::keloLockVault;
                 vm().commands().handleSuiteCommand(envelope);
             },
             "suite command from " + std::string(VornSuiteApps::rawValue(VornSuiteApp::vornGuard))},
            {"app menu Quit, Ctrl+Q",
             true,
             [this] {
                 QAction* quit = menuAction(QStringLiteral("Quit VornKelo"));
                 ASSERT_NE(quit, nullptr);
                 // The action is triggered directly, not by key press, so the shortcut is checked
                 // on its own.
                 EXPECT_EQ(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
                 quit->trigger();
             },
             std::string(KeloStudioSession::quitReason)},
            {"tray Quit",
             true,
             [this] { trayAction(QStringLiteral("Quit VornKelo"))->trigger(); },
             std::string(KeloStudioSession::quitReason)},
        };
    }

    std::unique_ptr<VornAppMenuController> menus;
    std::shared_ptr<VaultStore> other;
    // The vault file's bytes once the refused change is in place, the baseline for "nothing
    // written".
    std::vector<std::uint8_t> vaultBefore;
    // How often the quit action ran; tests that loop set it back to zero for each round.
    int quits = 0;
};

// Esc and the Cancel button are separate inputs that must have the same result. Failure traces
// print the number, so 0 is merge, 1 discard, 2 Esc and 3 the button.
enum class Answer { merge, discard, cancelByEsc, cancelByButton };

} // namespace

// Runs eight ways with four answers each, 32 rounds in all, so a failure is located by the way and
// answer in its trace.
TEST_F(KeloRequestedLockTest, EveryLockOrQuitTheUserAsksForAsksAboutAChangeNoWriteCanTake)
{
    for (const Way& way : ways()) {
        for (const Answer answer : {Answer::merge, Answer::discard, Answer::cancelByEsc, Answer::cancelByButton}) {
            SCOPED_TRACE(std::string(way.name) + " / answer " + std::to_string(static_cast<int>(answer)));
            holdAChangeNoWriteCanTake();
            quits = 0;
            way.ask();
            settle();

            // Asked: nothing decided for the user yet, nothing written.
            ASSERT_TRUE(vm().session().lockNeedsAnswer());
            EXPECT_TRUE(vm().session().isUnlocked());
            EXPECT_EQ(quits, 0);
            EXPECT_EQ(VornTestFiles::readBytes(vault()), vaultBefore);
            VaultLockQuestionSheet* sheet = question();
            ASSERT_NE(sheet, nullptr);
            // The message has to name the item whose change is at stake, so the user knows what a
            // discard would lose.
            EXPECT_NE(sheet->messageLabel()->text().indexOf(QStringLiteral("“Mine”")), -1)
                << sheet->messageLabel()->text().toStdString();
            EXPECT_EQ(visible<VaultChangedOnDiskSheet>(), nullptr) << "the lock's question stands in for the conflict's";

            switch (answer) {
            case Answer::merge:
                // A wrong password first: said in the sheet, which stays.
                QTest::keyClicks(sheet->passwordField(), QStringLiteral("correct horse"));
                // "correct horse" opened this file until the rotation, which makes it the
                // likeliest wrong entry: the user's old password, now refused by the re-sealed
                // file.
                sheet->mergeButton()->click();
                settle();
                ASSERT_EQ(question(), sheet);
                EXPECT_TRUE(sheet->errorLabel()->isVisible());
                EXPECT_TRUE(vm().session().isUnlocked());
                // Typing goes into the field as it stands, so this try can succeed only if the
                // refused text is no longer there.
                QTest::keyClicks(sheet->passwordField(), QStringLiteral("new horse"));
                sheet->mergeButton()->click();
                break;
            case Answer::discard: sheet->discardButton()->click(); break;
            case Answer::cancelByEsc: QTest::keyClick(sheet, Qt::Key_Escape); break;
            case Answer::cancelByButton: sheet->cancelButton()->click(); break;
            }
            settle();
            EXPECT_EQ(question(), nullptr);
            EXPECT_FALSE(vm().session().lockNeedsAnswer());

            // Both cancels must leave things as they were before the request: session open, change
            // still in memory, file untouched and no quit. The checks below concern a locked
            // vault, so the round ends here.
            if (answer == Answer::cancelByEsc || answer == Answer::cancelByButton) {
                EXPECT_TRUE(vm().session().isUnlocked());
                EXPECT_TRUE(vm().session().diskChanges().holdsUnsavedChange());
                EXPECT_TRUE(holds(vm().items().document(), "Mine"));
                EXPECT_EQ(quits, 0);
                EXPECT_EQ(VornTestFiles::readBytes(vault()), vaultBefore);
                continue;
            }
            EXPECT_FALSE(vm().session().isUnlocked());
            EXPECT_EQ(quits, way.quits ? 1 : 0);
            EXPECT_EQ(lastLockLogged(), answeredLock(way.reason, answer == Answer::merge));
            // Read back from disk with the new password, since a merge must not bring the old one
            // back. "Theirs" has to survive either answer, while "Mine" is there only after a
            // merge.
            const VaultDocument onDisk = store->loadVault(vault(), "new horse");
            EXPECT_TRUE(holds(onDisk, "Theirs"));
            EXPECT_EQ(holds(onDisk, "Mine"), answer == Answer::merge);
            // Nothing beside the vault opens with the retired password (the backups hold what the other program's
            // rotation kept of the file as it was).
            for (const auto& entry : fs::directory_iterator(vaultFolder)) {
                if (entry.is_regular_file()) {
                    SCOPED_TRACE(entry.path().filename().string());
                    EXPECT_ANY_THROW(static_cast<void>(store->loadVault(entry.path(), "correct horse")));
                }
            }
            // The next unlock has nothing to say of a change the user let go, or of one that was merged.
            vm().session().unlockVault("new horse");
            // Unlocking finishes in the background, so the test waits for it before looking for a
            // message.
            ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked(); }));
            settle();
            // No toast at all becomes an empty string and passes, as nothing was said.
            const std::string told = vm().context().toastMessage().value_or("");
            EXPECT_EQ(told.find("not saved"), std::string::npos) << told;
        }
    }
}

// Without a held change every one of them locks (or quits) at once, as before.
TEST_F(KeloRequestedLockTest, WithNothingHeldEveryWayLocksAtOnce)
{
    // Nobody re-seals the file in this test, so one vault under "correct horse" serves all the
    // ways.
    createAndUnlock();
    for (const Way& way : ways()) {
        SCOPED_TRACE(way.name);
        // The way before has locked the vault, so from the second round on it has to be unlocked
        // again.
        if (!vm().session().isUnlocked()) {
            vm().session().unlockVault("correct horse");
            ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked(); }));
        }
        // The title carries the way's name, for example "Saved before toolbar", so an item saved
        // in an earlier round cannot satisfy this round's check.
        addLogin(std::string("Saved before ") + way.name);
        quits = 0;
        way.ask();
        settle();
        EXPECT_FALSE(vm().session().isUnlocked());
        EXPECT_FALSE(vm().session().lockNeedsAnswer());
        EXPECT_EQ(quits, way.quits ? 1 : 0);
        // Locking at once must not cost the latest edit: whether or not its save was still under
        // way when the lock was asked for, the item has to be in the file afterwards.
        EXPECT_TRUE(holds(store->loadVault(vault(), "correct horse"), std::string("Saved before ") + way.name));
    }
}

// The question in both languages, at the studio's smallest size, with a refused password said in it; saved as
// pictures when VORNKELO_SHOTS_DIR names a folder.
TEST_F(KeloRequestedLockTest, RendersTheLockQuestionInBothLanguagesForScreenshots)
{
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        const bool turkish = language == VornLanguage::tr;
        SCOPED_TRACE(turkish ? "tr" : "en");
        vm().settingsAndLinks().setLanguage(language);
        holdAChangeNoWriteCanTake();
        delegate->openStudioWindow();
        QMainWindow* window = delegate->studioWindowController()->window();
        // Made smallest before the question opens, so the sheet is measured against the tightest
        // window it has to fit.
        window->resize(KeloStudioWindowController::minimumSize);
        // Asks the session directly, because the wording and size are under test here and not the
        // route by which the lock was asked for.
        vm().session().requestLock("toolbar button");
        settle();
        VaultLockQuestionSheet* sheet = question();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), turkish ? QStringLiteral("Kaydedilmemiş Değişiklik") : QStringLiteral("Unsaved Change"));
        EXPECT_EQ(sheet->mergeButton()->accessibleName(),
                  turkish ? QStringLiteral("Birleştir ve Kilitle") : QStringLiteral("Merge and Lock"));
        EXPECT_EQ(sheet->discardButton()->accessibleName(),
                  turkish ? QStringLiteral("Değişikliği At ve Kilitle") : QStringLiteral("Discard Change and Lock"));
        EXPECT_EQ(sheet->cancelButton()->accessibleName(), turkish ? QStringLiteral("İptal") : QStringLiteral("Cancel"));
        EXPECT_NE(sheet->messageLabel()->text().indexOf(turkish ? QStringLiteral("“Mine” üzerindeki değişikliğiniz")
                                                                : QStringLiteral("Your change to “Mine”")),
                  -1)
            << sheet->messageLabel()->text().toStdString();
        // A refused password brings up the error line, so the size checks and the picture cover
        // the sheet with that line showing.
        QTest::keyClicks(sheet->passwordField(), QStringLiteral("not the password"));
        sheet->mergeButton()->click();
        settle();
        ASSERT_EQ(question(), sheet);
        EXPECT_TRUE(sheet->errorLabel()->isVisible());
        VornQtTestSupport::settle();
        // Fits over the smallest studio window.
        EXPECT_LE(sheet->width(), window->width());
        EXPECT_LE(sheet->height(), window->height());
        saveOverWindow(*window, *sheet, std::string("lock-question-") + (turkish ? "tr" : "en"));
        // Cancelling keeps the vault open and the change held, which the quit below needs in order
        // to raise a question of its own.
        QTest::keyClick(sheet, Qt::Key_Escape);
        settle();
        EXPECT_EQ(question(), nullptr);
        EXPECT_TRUE(vm().session().isUnlocked());

        // A quit (Ctrl+Q, the menus', the tray's): the same question in the quit's words.
        delegate->requestQuit();
        settle();
        // Looked up afresh, as the earlier pointer belongs to the sheet that was just cancelled.
        sheet = question();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->mergeButton()->accessibleName(),
                  turkish ? QStringLiteral("Birleştir ve Çık") : QStringLiteral("Merge and Quit"));
        EXPECT_EQ(sheet->discardButton()->accessibleName(),
                  turkish ? QStringLiteral("Değişikliği At ve Çık") : QStringLiteral("Discard Change and Quit"));
        EXPECT_NE(sheet->explanationLabel()->text().indexOf(turkish ? QStringLiteral("atıp çıkın")
                                                                    : QStringLiteral("discard your change and quit")),
                  -1)
            << sheet->explanationLabel()->text().toStdString();
        EXPECT_LE(sheet->width(), window->width());
        saveOverWindow(*window, *sheet, std::string("quit-question-") + (turkish ? "tr" : "en"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        settle();
        // Both questions were cancelled, so the counter must still have its starting value.
        EXPECT_EQ(quits, 0);
        EXPECT_TRUE(vm().session().isUnlocked());
    }
    // Puts back English, the language in which the other tests look up menu items and button
    // names.
    vm().settingsAndLinks().setLanguage(VornLanguage::en);
}

// A password on its way to the file is tried once: what is typed meanwhile waits for the file's answer, and once the
// file has refused the first (said in the sheet, though the toast before was of another kind), the second is tried.
TEST_F(KeloRequestedLockTest, TheMergeWaitsForThePasswordBeingTried)
{
    holdAChangeNoWriteCanTake();
    delegate->openStudioWindow();
    vm().context().showToast("Copied", false);
    vm().session().requestLock("toolbar button");
    settle();
    VaultLockQuestionSheet* sheet = question();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->passwordField(), QStringLiteral("correct horse"));
    // Nothing settles between this click and the check of the button below, so the first password
    // is still being tried when the second is typed. A wait in between would remove the very state
    // under test.
    sheet->mergeButton()->click();
    QTest::keyClicks(sheet->passwordField(), QStringLiteral("new horse"));
    EXPECT_FALSE(sheet->mergeButton()->isEnabled()) << "a second try while the first is on its way";
    settle();
    ASSERT_EQ(question(), sheet);
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    EXPECT_TRUE(vm().session().isUnlocked());
    // The refusal must not wipe or alter what was typed in the meantime: the field holds exactly
    // the second password, without the first in front of it.
    EXPECT_EQ(sheet->passwordField()->text(), QStringLiteral("new horse"));
    ASSERT_TRUE(sheet->mergeButton()->isEnabled());
    // Submits the text already in the field, which shows that the user need not type it again.
    sheet->mergeButton()->click();
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(vm().session().isUnlocked());
    EXPECT_TRUE(holds(store->loadVault(vault(), "new horse"), "Mine"));
}

// A quit asked for while the lock's question stands is carried out by the same answer, once the vault is locked;
// Cancel keeps both from happening.
TEST_F(KeloRequestedLockTest, AQuitAskedForWhileTheLockAsksFollowsItsAnswer)
{
    // The cancel round comes first and leaves the session open with its change; the helper
    // discards that before it sets up the second round.
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discard" : "cancel");
        holdAChangeNoWriteCanTake();
        quits = 0;
        vm().session().requestLock("toolbar button");
        settle();
        ASSERT_NE(question(), nullptr);
        // Fixes the wording before the quit is asked for, so the later check proves that the
        // question really changed.
        EXPECT_EQ(question()->discardButton()->accessibleName(), QStringLiteral("Discard Change and Lock"));
        trayAction(QStringLiteral("Quit VornKelo"))->trigger();
        settle();
        EXPECT_EQ(quits, 0);
        ASSERT_NE(question(), nullptr);
        // The answer now quits too, and the question says so.
        EXPECT_EQ(question()->discardButton()->accessibleName(), QStringLiteral("Discard Change and Quit"));
        EXPECT_EQ(question()->mergeButton()->accessibleName(), QStringLiteral("Merge and Quit"));
        if (discard) {
            question()->discardButton()->click();
        } else {
            question()->cancelButton()->click();
        }
        settle();
        // Lock and quit go together: discarding gives a locked vault and one quit, cancelling an
        // open vault and none.
        EXPECT_EQ(vm().session().isUnlocked(), !discard);
        EXPECT_EQ(quits, discard ? 1 : 0);
    }
}

// A vault switch (the switcher, a file opened from outside) is a session end a person started: a change no write
// can take is asked about before it, and the switch happens only once the vault is locked by the answer. Cancel
// stays on the vault with the change; discarding lets it go; the current password merges it; the switch follows.
TEST_F(KeloRequestedLockTest, ASwitchOrAFileFromOutsideAsksAboutAChangeNoWriteCanTakeFirst)
{
    // Kept as a value because the active path moves to the other file once a switch succeeds.
    const fs::path first = vault();
    // Lies beside the vault folder and not inside it, so emptying that folder for a new round does
    // not touch it.
    const fs::path elsewhere = vaultFolder.parent_path() / "elsewhere" / "work.vornvault";
    struct SwitchWay {
        const char* name;
        std::function<void()> ask;
    };
    // The second way passes a file URL through the same entry point that takes the lock link in
    // the other tests.
    const std::vector<SwitchWay> switches = {
        {"vault switcher", [&] { vm().vaultFiles().switchVaultFile(elsewhere); }},
        {"file opened from outside",
         [&] { delegate->openURLs({QUrl::fromLocalFile(QString::fromStdString(elsewhere.string())).toString()}); }},
    };
    for (const SwitchWay& way : switches) {
        for (const Answer answer : {Answer::cancelByButton, Answer::discard, Answer::merge}) {
            SCOPED_TRACE(std::string(way.name) + " / answer " + std::to_string(static_cast<int>(answer)));
            // The helper below rotates and edits whichever vault is active, so the first one must
            // be active again before it runs. After a discard or merge round the active vault is
            // the other file.
            if (vault() != first) {
                vm().vaultFiles().switchVaultFile(first); // locked: at once
            }
            holdAChangeNoWriteCanTake();
            ASSERT_EQ(vault(), first);
            fs::create_directories(elsewhere.parent_path());
            // The target is an empty vault under a password of its own, so neither item title
            // could be found there by mistake.
            other->saveVault(VaultDocument{}, std::string_view("other password"), elsewhere);
            way.ask();
            settle();
            ASSERT_TRUE(vm().session().lockNeedsAnswer());
            EXPECT_TRUE(vm().session().isUnlocked());
            EXPECT_EQ(vault(), first) << "no switch before the answer";
            EXPECT_EQ(VornTestFiles::readBytes(first), vaultBefore);
            VaultLockQuestionSheet* sheet = question();
            ASSERT_NE(sheet, nullptr);
            switch (answer) {
            case Answer::merge:
                QTest::keyClicks(sheet->passwordField(), QStringLiteral("new horse"));
                sheet->mergeButton()->click();
                break;
            case Answer::discard: sheet->discardButton()->click(); break;
            // Only the Cancel button reaches this branch, as the loop leaves out Esc.
            default: sheet->cancelButton()->click(); break;
            }
            settle();
            if (answer == Answer::cancelByButton) {
                EXPECT_TRUE(vm().session().isUnlocked());
                EXPECT_EQ(vault(), first);
                EXPECT_TRUE(vm().session().diskChanges().holdsUnsavedChange());
                // A later lock the user asks for is not a switch.
                vm().session().lockDiscardingChange();
                settle();
                // A cancelled switch must be forgotten; if it were still pending, this lock would
                // carry it out and move the active path.
                EXPECT_EQ(vault(), first);
                continue;
            }
            EXPECT_FALSE(vm().session().isUnlocked());
            EXPECT_EQ(vault(), elsewhere);
            // Both ways are logged with the same reason, whether the switch came from the switcher
            // or from a file opened outside.
            EXPECT_EQ(lastLockLogged(), answeredLock("switch vault", answer == Answer::merge));
            // Loads the first file by its kept path, since the active path now names the other
            // vault. The answer's effect has to be in the file that was left behind.
            const VaultDocument onDisk = store->loadVault(first, "new horse");
            EXPECT_TRUE(holds(onDisk, "Theirs"));
            EXPECT_EQ(holds(onDisk, "Mine"), answer == Answer::merge);
        }
    }
}
