/*
 * Changes the open vault's password through a second store, puts the resulting question off, and
 * checks that disk checks leave it off while Ctrl+Q still asks the lock question. The scenario
 * runs in English and then in Turkish against one window and one unlocked session, so the first
 * round must end with the session still open. visible() reads what is on screen and settle()
 * drains the work between steps, so a check looks at widgets only after pending work has been
 * handled. The menus must be installed in the window's menu bar before the key is typed, since the
 * shortcut comes from there.
 */
#include "KeloShellTestSupport.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "SystemSources.h"
#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/VornKeloMain.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/views/studio/VaultChangedOnDiskSheet.h"
#include "kelo/app/views/studio/VaultLockQuestionSheet.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "vornkit/desktop/menu/VornAppMenuController.h"

namespace {

// The studio window on a real X server, with the application's menus: what the keyboard reaches once the user has
// put the question about a file changed elsewhere off for later.
class KeloDecideLaterX11Test : public KeloShellFixture {
protected:
    // Looks at the top-level widgets first and then at their descendants, because a sheet may be a
    // window of its own or a child of one. Hidden widgets are passed over, so nullptr means that
    // no T is on screen, even if one still exists.
    template <typename T>
    [[nodiscard]] T* visible() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = dynamic_cast<T*>(widget); found != nullptr && widget->isVisible()) {
                return found;
            }
            for (QWidget* child : widget->findChildren<QWidget*>()) {
                if (auto* found = dynamic_cast<T*>(child); found != nullptr && child->isVisible()) {
                    return found;
                }
            }
        }
        return nullptr;
    }

    void settle()
    {
        // Handling Qt events can start new saves or background work, which a single pass would
        // leave running; the later rounds wait for what the earlier ones began.
        for (int round = 0; round < 3; ++round) {
            vm().persistenceCoordinator().waitForIdle();
            vm().context().waitForBackgroundWork();
            VornQtTestSupport::settle();
        }
    }
};

} // namespace

// After "Decide Later" on a file given another password elsewhere, the periodic looks leave the question off, and
// Ctrl+Q, typed in the studio window, reaches the quit: its own question is asked, alone, in either language.
TEST_F(KeloDecideLaterX11Test, CtrlQReachesTheQuitAfterDecideLater)
{
    // Without this, a run on the offscreen platform would not exercise X11 focus and key handling
    // at all.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    screens = keloStudioScreens();
    makeDelegate().applicationDidFinishLaunching();
    // Counts quits instead of ending the test process; the action holds a reference to this local.
    int quits = 0;
    delegate->setQuitAction([&quits] { ++quits; });
    auto menus = std::make_unique<VornAppMenuController>(VornKeloMain::menuConfiguration(*delegate));
    createAndUnlock();
    delegate->openStudioWindow();
    QMainWindow* window = delegate->studioWindowController()->window();
    ASSERT_NE(window, nullptr);
    menus->installInto(window->menuBar());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The second store writes to the same path behind the session's back, so the open session's
    // password no longer fits the file.
    const std::filesystem::path vault = vm().vaultFiles().activeVaultURL();
    const VaultStore other(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                           VaultStore::Ports{systemClock(), systemRandom()});
    const VaultBiometricUnlock biometric(*keychain, *presence);
    static_cast<void>(VaultMasterPasswordRotation(other, biometric)
                          .rotateMasterPasswordAndRecoveryKey(vault, "correct horse", "new horse", false));

    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        SCOPED_TRACE(language == VornLanguage::tr ? "tr" : "en");
        vm().settingsAndLinks().setLanguage(language);
        // A login is added before the sheet is awaited, also in the second round, where the
        // question had already been put off once.
        addLogin(language == VornLanguage::tr ? "Benim" : "Mine");
        settle();
        ASSERT_TRUE(waitUntil([&] { return visible<VaultChangedOnDiskSheet>() != nullptr; }));
        visible<VaultChangedOnDiskSheet>()->laterButton()->click();
        settle();
        // The timer is fired by hand, so no real interval passes; settling after each look gives a
        // returning sheet the time to show up and fail the check.
        for (int look = 0; look < 3; ++look) {
            timers->fire(KeloStudioDiskChanges::diskCheckInterval);
            settle();
            EXPECT_EQ(visible<VaultChangedOnDiskSheet>(), nullptr) << "look " << look;
        }

        // Qt matches a window's shortcuts only while that window is active, and closing the sheet
        // need not have given the focus back.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        settle();
        VaultLockQuestionSheet* question = visible<VaultLockQuestionSheet>();
        ASSERT_NE(question, nullptr) << "Ctrl+Q reached the quit";
        EXPECT_TRUE(vm().session().lockQuestionQuits());
        EXPECT_EQ(visible<VaultChangedOnDiskSheet>(), nullptr) << "one question at a time";
        // The quit is only asked about so far. Cancelling must leave the session unlocked, as the
        // next round adds a login to it.
        EXPECT_EQ(quits, 0);
        question->cancelButton()->click();
        settle();
        EXPECT_TRUE(vm().session().isUnlocked());
    }
    vm().settingsAndLinks().setLanguage(VornLanguage::en);
    // The menus were configured from *delegate, so they go while it still exists.
    menus.reset();
    delegate->setQuitAction([] {}); // `quits` ends with this test
}
