/*
 * Drives the application delegate from launch to termination and checks what reaches the user, the
 * log and the disk. The delegate tests build one with makeDelegate(), launch it, then act on it
 * from outside through a hotkey, a system event, a suite command or openURLs(). Results are read
 * back through the view model, the delegate's log lines and the vault file loaded again with its
 * password. Some effects happen within the call and others wait for the event loop, so whether a
 * check comes before or after settle() or waitUntil() is part of what is tested. The flood tests
 * compare many deliveries of a link with a single one, and the last test covers command line
 * arguments without a delegate.
 */
#include "KeloShellTestSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "SystemSources.h"
#include "kelo/app/app/KeloApplicationBusService.h"
#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/KeloStudioWindowController.h"
#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/core/services/KeloURLCommand.h"

namespace {

// Adds nothing to the shared fixture. The separate type gives these tests a suite name of their
// own and a base for the flood fixture further down.
class VornKeloAppDelegateTest : public KeloShellFixture {};

TEST_F(VornKeloAppDelegateTest, LaunchShowsTheStudioAndRegistersShiftCtrlAltP)
{
    VornKeloAppDelegate& app = makeDelegate();
    // There is no studio controller until applicationDidFinishLaunching() has run, so code that
    // may be called earlier has to expect null here.
    EXPECT_EQ(app.studioWindowController(), nullptr);
    app.applicationDidFinishLaunching();
    ASSERT_NE(app.studioWindowController(), nullptr);
    ASSERT_NE(app.studioWindowController()->window(), nullptr);
    EXPECT_TRUE(app.studioWindowController()->window()->isVisible());
    // An ASSERT, because the next line indexes the first registration. The exact size also catches
    // a launch that registers twice.
    ASSERT_EQ(hotkeys->registered.size(), 1u);
    EXPECT_EQ(hotkeys->registered[0].first, (VornHotkeyDescriptor {0x23, 0x1A00}));
    EXPECT_TRUE(app.hasRegisteredHotkey());
    EXPECT_EQ(delegateLog("hotkey").size(), 1u);
    const auto lifecycle = delegateLog("lifecycle");
    ASSERT_EQ(lifecycle.size(), 1u);
    // The match stops right after the opening words, so whatever follows "Linux " in the line may
    // differ from machine to machine.
    EXPECT_NE(lifecycle[0].find("launched (Linux "), std::string::npos) << lifecycle[0];
}

TEST_F(VornKeloAppDelegateTest, MenuBarOnlyStartsWithoutWindowUnlessThereIsNoTray)
{
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        KeloSettings settings = settingsStore->load();
        settings.startInMenuBarOnly = true;
        // The setting is stored and the tray switched on or off before the delegate is made,
        // because the launch decides from both whether to show the window.
        settingsStore->save(settings);
        trayAvailable = tray;
        VornKeloAppDelegate& app = makeDelegate();
        app.applicationDidFinishLaunching();
        QMainWindow* window = app.studioWindowController()->window();
        // With a tray, a window that was never created and one that is merely hidden both count as
        // not shown. Without a tray the setting is overruled and the window has to be visible, as
        // the user would otherwise have no way in.
        EXPECT_EQ(window != nullptr && window->isVisible(), !tray);
        // Ends this pass's delegate before the next pass changes the tray and launches another
        // one.
        delegate.reset();
    }
}

TEST_F(VornKeloAppDelegateTest, RefusedHotkeyIsSilentAndTheMenuStillTogglesQuickSearch)
{
    VornKeloAppDelegate& app = makeDelegate();
    // Set before the launch, since that is when the hotkey is registered.
    hotkeys->refuse = true;
    app.applicationDidFinishLaunching();
    EXPECT_FALSE(app.hasRegisteredHotkey());
    // A successful registration writes one "hotkey" line, as the launch test shows, and a refused
    // one writes none. The only other trace of the refusal is hasRegisteredHotkey().
    EXPECT_TRUE(delegateLog("hotkey").empty());
    app.toggleQuickSearch();
    EXPECT_TRUE(app.quickSearchController()->isVisible());
}

TEST_F(VornKeloAppDelegateTest, HotkeyTogglesTheQuickSearchPanel)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    hotkeys->press(0);
    // Polled rather than checked at once, because the panel need not have changed yet when press()
    // returns.
    ASSERT_TRUE(waitUntil([&] { return app.quickSearchController()->isVisible(); }, std::chrono::seconds(5)));
    hotkeys->press(0);
    EXPECT_TRUE(waitUntil([&] { return !app.quickSearchController()->isVisible(); }, std::chrono::seconds(5)));
}

// One setting, lockOnSleep, governs both events, so the table crosses it with sleep and screen
// lock. The vault has to lock in exactly the two cases where the setting is on, each with its own
// reason in the log.
TEST_F(VornKeloAppDelegateTest, SleepAndScreenLockLockOnlyWhenTheSettingsSaySo)
{
    struct Case {
        const char* name;
        bool lockOnSleep;
        bool screen;
        bool locks;
        // Read only when the vault is expected to lock, hence empty in the other cases.
        const char* reason;
    };
    const Case cases[] = {
        {"sleep", true, false, true, "Vault locked (system sleep)"},
        {"screen lock", true, true, true, "Vault locked (screen locked)"},
        {"sleep, setting off", false, false, false, ""},
        {"screen lock, setting off", false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornKeloAppDelegate& app = makeDelegate();
        app.applicationDidFinishLaunching();
        KeloSettings settings = vm().settingsAndLinks().settings();
        settings.lockOnSleep = c.lockOnSleep;
        vm().settingsAndLinks().setSettings(settings);
        // Each case gets a vault file named after it, for example "sleep.vornvault", so that no
        // case meets the vault an earlier one created.
        vm().vaultFiles().setActiveVaultURL(vaultFolder / (std::string(c.name) + ".vornvault"));
        createAndUnlock();
        // Added right before the event, so that the lock has a recent change to get to disk first.
        const VaultItem item = addLogin("pending");
        // Fetched while the vault is unlocked. The test keeps hold of the key object across the
        // lock and can still ask it whether it was wiped.
        const auto key = vm().session().currentSessionKey();
        bool wipedWhenLetSleep = false;
        if (c.screen)
            systemEvents->lockScreen();
        else
            systemEvents->sleep([&] { wipedWhenLetSleep = key->isZeroized(); });
        // Checked without waiting: the session has to be locked by the time the event call
        // returns.
        EXPECT_EQ(vm().session().isUnlocked(), !c.locks);
        // Awaited in both sleep cases. With the setting off the vault stays open, but the system
        // must still be allowed to go to sleep.
        if (!c.screen) {
            ASSERT_TRUE(waitUntil([&] { return systemEvents->slept(); }));
        }
        // The screen lock case takes no callback, so its flag stays false and says nothing about
        // the key.
        if (c.locks && !c.screen) {
            // Wiped before the sleep inhibitor is let go.
            EXPECT_TRUE(wipedWhenLetSleep);
        }
        if (c.locks) {
            // The save and the log line may still be on their way after the lock. Reading the log
            // or the file before the background work ends would make the test depend on timing.
            vm().context().waitForBackgroundWork();
            const auto security = delegateLog("security");
            EXPECT_NE(std::find(security.begin(), security.end(), c.reason), security.end());
            // The save asked for before the lock is on disk.
            const VaultDocument onDisk = store->loadVault(vm().vaultFiles().activeVaultURL(), "correct horse");
            EXPECT_EQ(onDisk.items.size(), 1u);
        }
        delegate.reset();
    }
}

TEST_F(VornKeloAppDelegateTest, SleepWhileLockedDoesNothing)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    // No vault was created or unlocked, so there is nothing to lock and the security log must not
    // claim that a lock took place.
    systemEvents->sleep();
    EXPECT_TRUE(delegateLog("security").empty());
}

TEST_F(VornKeloAppDelegateTest, TerminationTearsDownInOrderWithTheVaultLockedAfterItsSave)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    addLogin("written before quitting");
    // Opened so that termination has a visible panel to close.
    app.toggleQuickSearch();
    ASSERT_TRUE(app.quickSearchController()->isVisible());
    // Taken only to prove that there was an icon before termination. The pointer is not used
    // afterwards, when trayIcon() returns null.
    QSystemTrayIcon* tray = app.menuBarController()->trayIcon();
    ASSERT_NE(tray, nullptr);

    app.applicationWillTerminate();
    // The whole journal is compared, so the order counts and an extra or repeated entry fails too:
    // the hotkey goes first, then the system events.
    EXPECT_EQ(*journal, (std::vector<std::string> {"hotkey released", "system events stopped"}));
    EXPECT_FALSE(app.quickSearchController()->isVisible());
    EXPECT_FALSE(vm().session().isUnlocked());
    const auto security = delegateLog("security");
    EXPECT_NE(std::find(security.begin(), security.end(), "Vault locked (app termination)"), security.end());
    EXPECT_EQ(app.menuBarController()->trayIcon(), nullptr);
    // Loaded with no wait in between, so applicationWillTerminate() must not return before the
    // last save has been written.
    EXPECT_EQ(store->loadVault(vm().vaultFiles().activeVaultURL(), "correct horse").items.size(), 1u);

    // A second request finds nothing left to do.
    app.applicationWillTerminate();
    // Still the two entries of the first call: a repeated termination must not release or stop
    // anything again.
    EXPECT_EQ(journal->size(), 2u);
}

TEST_F(VornKeloAppDelegateTest, SiblingLockCommandIsHeardUntilTermination)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    // Sends what a sibling application would send: the command is put on the bus first and its
    // receiver notified second, so that a listener woken by the notice finds something to read.
    const auto sendLock = [&] {
        VornSuiteCommandEnvelope envelope;
        envelope.id = VornUUID::random();
        // Stamped by the view model's clock rather than the machine's, and cast to the precision
        // of system_clock, which the envelope's field is given here.
        envelope.timestamp = std::chrono::time_point_cast<std::chrono::system_clock::duration>(vm().clock().now());
        envelope.sourceApp = VornSuiteApp::vornGuard;
        envelope.targetApp = VornSuiteApp::vornKelo;
        envelope.kind = VornSuiteCommandKind::keloLockVault;
        // An ASSERT inside a lambda leaves only the lambda, not the test, and compiles because the
        // lambda returns nothing.
        ASSERT_TRUE(commandBus->enqueue(envelope));
        VornSuiteCommandBus::notify(*suiteNotifier, VornSuiteApp::vornKelo);
    };
    sendLock();
    // The command arrives by notification, so the lock follows some time after sendLock() has
    // returned.
    EXPECT_TRUE(waitUntil([&] { return !vm().session().isUnlocked(); }, std::chrono::seconds(5)));

    app.applicationWillTerminate();
    sendLock();
    // The slot stays unread: nobody listens any more.
    EXPECT_TRUE(std::filesystem::exists(commandBus->slotPath(VornSuiteApp::vornKelo)));
}

TEST_F(VornKeloAppDelegateTest, OpenedURLsAndVaultFiles)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    // The extension is in capitals on purpose: a vault file has to be recognised whatever the case
    // of its extension.
    const auto other = vaultFolder / "Work.VORNVAULT";
    app.openURLs({QStringLiteral("vornkelo://lock")});
    // No settle() before this check: a lock link is carried out within openURLs() itself.
    EXPECT_FALSE(vm().session().isUnlocked());
    // Three things that must be passed over: a foreign scheme, an unknown command in our own
    // scheme, and a local file that is not a vault.
    app.openURLs({QStringLiteral("https://example.com/x"), QStringLiteral("vornkelo://no-such-command"),
                  QUrl::fromLocalFile(QString::fromStdString((vaultFolder / "notes.txt").string())).toString()});
    EXPECT_NE(vm().vaultFiles().activeVaultURL().filename(), "notes.txt");
    app.openURLs({QUrl::fromLocalFile(QString::fromStdString(other.string())).toString()});
    EXPECT_EQ(vm().vaultFiles().activeVaultURL().filename(), "Work.VORNVAULT");
    EXPECT_TRUE(app.studioWindowController()->window()->isVisible());
}

// A vault file from outside (a second start's argument, the bus's Open, a double click) while an item is being
// edited: the user is asked, and only a yes discards the draft.
TEST_F(VornKeloAppDelegateTest, AVaultFileFromOutsideAsksBeforeDiscardingTheItemBeingEdited)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    const std::filesystem::path home = vm().vaultFiles().activeVaultURL();
    const std::filesystem::path other = vaultFolder / "Downloads" / "default.vornvault";
    const QString otherURL = QUrl::fromLocalFile(QString::fromStdString(other.string())).toString();

    vm().editorSheet().beginNewItem(VaultItemKind::login);
    // Lets the event loop put the sheet on screen before the file arrives.
    VornQtTestSupport::settle();
    // The sheet holds a draft (as typed).
    VaultItem draft = VaultItem::makeNew(VaultItemKind::login, "Draft from the editor", SecretEnvironment::personal,
                                         systemClock(), systemRandom());
    // The lambda holds its own copy of the draft, so it can be asked for it as often as needed
    // while the sheet is open.
    vm().editorSheet().setDraftSource([draft] { return std::optional<VaultItem>(draft); });
    app.openURLs({otherURL});
    QMessageBox* question = app.switchVaultQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(question->text(), QStringLiteral("Switch to ") + QString::fromStdString(other.string()) + QStringLiteral("?"));
    EXPECT_EQ(question->informativeText(), QStringLiteral("The item you are editing will be discarded."));
    // One question at a time: a second file meanwhile is not switched to behind it.
    app.openURLs({QUrl::fromLocalFile(QString::fromStdString((vaultFolder / "third.vornvault").string())).toString()});
    // The same box as before, so the third file neither replaced the question nor added another.
    EXPECT_EQ(app.switchVaultQuestion(), question);

    // The escape button is the one QMessageBox presses when the user hits Escape, so this click
    // stands for dismissing the question as well as for declining it. The session, the sheet and
    // the active vault must all be left as they were.
    question->escapeButton()->click();
    VornQtTestSupport::settle();
    EXPECT_EQ(app.switchVaultQuestion(), nullptr);
    EXPECT_TRUE(vm().session().isUnlocked());
    EXPECT_TRUE(vm().editorSheet().showItemEditorSheet());
    EXPECT_EQ(vm().vaultFiles().activeVaultURL(), home);

    app.openURLs({otherURL});
    // Fetched again, because the first question is gone once answered and this is a new one.
    question = app.switchVaultQuestion();
    ASSERT_NE(question, nullptr);
    QAbstractButton* switchButton = nullptr;
    // The button is found by its label, so a change of the wording shows up at the ASSERT below
    // and not as a click on null.
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == QStringLiteral("Switch"))
            switchButton = button;
    }
    ASSERT_NE(switchButton, nullptr);
    switchButton->click();
    VornQtTestSupport::settle();
    // A yes does three things together: the session is locked, the editor is closed and the other
    // vault becomes the active one.
    EXPECT_FALSE(vm().session().isUnlocked());
    EXPECT_FALSE(vm().editorSheet().showItemEditorSheet());
    EXPECT_FALSE(vm().editorSheet().isAskingBeforeLock()) << "the answer was given: not asked again";
    EXPECT_EQ(vm().vaultFiles().activeVaultURL(), other);
    // Discarded, as the question said.
    vm().persistenceCoordinator().waitForIdle();
    // Read once the persistence coordinator is idle. Had the draft been handed over for saving, it
    // would be in the file by now and the check below would find it.
    const VaultDocument left = store->loadVault(home, "correct horse");
    EXPECT_TRUE(std::none_of(left.items.begin(), left.items.end(),
                             [](const VaultItem& item) { return item.title == "Draft from the editor"; }));

    // Without an item being edited the switch happens at once.
    app.openURLs({QUrl::fromLocalFile(QString::fromStdString(home.string())).toString()});
    // The vault is locked and the editor closed at this point, so there is no draft to ask about
    // and the switch is complete when openURLs() returns.
    EXPECT_EQ(app.switchVaultQuestion(), nullptr);
    EXPECT_EQ(vm().vaultFiles().activeVaultURL(), home);
}

// The vault already open, by its own name or another (a link to it, a roundabout path), is not opened again: with
// an item being edited nothing is asked, and without one the vault is not locked by a switch to itself.
TEST_F(VornKeloAppDelegateTest, OpeningTheVaultAlreadyOpenSwitchesNothingAndAsksNothing)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    const std::filesystem::path home = vm().vaultFiles().activeVaultURL();
    const std::filesystem::path link = vaultFolder / "Desktop" / "my vault.vornvault";
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(home, link);
    const auto url = [](const std::filesystem::path& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString();
    };
    // Three spellings of one file: the path itself, a symbolic link in another folder, and the
    // path with a "." in the middle. Comparing the strings would take the last two for other
    // vaults.
    const QStringList names = {url(home), url(link), url(home.parent_path() / "." / home.filename())};
    int switches = 0;
    // The context object of the connection. Declared after the counter, it is destroyed before it,
    // and Qt drops the connection along with it, so the lambda cannot run on a counter that is
    // gone.
    const QObject counting;
    QObject::connect(&vm().vaultFiles(), &KeloStudioVaultFiles::activeVaultURLChanged, &counting, [&] { ++switches; });

    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing ? "an item being edited" : "no item being edited");
        // The editing pass comes first, so its draft and its open sheet have to be cleared or the
        // second pass would inherit them.
        vm().editorSheet().setDraftSource({});
        vm().editorSheet().setShowItemEditorSheet(false);
        if (editing) {
            vm().editorSheet().beginNewItem(VaultItemKind::login);
            const VaultItem draft = VaultItem::makeNew(VaultItemKind::login, "Draft", SecretEnvironment::personal,
                                                       systemClock(), systemRandom());
            vm().editorSheet().setDraftSource([draft] { return std::optional<VaultItem>(draft); });
        }
        VornQtTestSupport::settle();
        // A flood of them, as a desktop that opens the file for every click sends them.
        for (int call = 0; call < 20; ++call)
            app.openURLs(names);
        // Checked both before and after the event loop has run, to catch a question asked at once
        // as well as one put off to the next turn.
        EXPECT_EQ(app.switchVaultQuestion(), nullptr);
        VornQtTestSupport::settle();
        EXPECT_EQ(app.switchVaultQuestion(), nullptr);
        EXPECT_TRUE(vm().session().isUnlocked());
        EXPECT_EQ(vm().editorSheet().showItemEditorSheet(), editing);
        EXPECT_EQ(vm().vaultFiles().activeVaultURL(), home);
        // The counter is not reset between the passes, so it covers both: 20 calls with 3 names
        // each, twice, and not one change of the active vault.
        EXPECT_EQ(switches, 0);
    }
    // Another file is still switched to.
    app.openURLs({url(vaultFolder / "other.vornvault")});
    EXPECT_TRUE(waitUntil([&] { return vm().vaultFiles().activeVaultURL() == vaultFolder / "other.vornvault"; }));
}

// A switch question asked over the editor belongs to its session: a lock from elsewhere (the tray, a link, sleep)
// takes it away unanswered, and it neither stands over the lock screen nor switches afterwards.
TEST_F(VornKeloAppDelegateTest, ASwitchQuestionGoesWithTheSessionItWasAskedIn)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    const std::filesystem::path home = vm().vaultFiles().activeVaultURL();
    const std::filesystem::path other = vaultFolder / "Downloads" / "other.vornvault";
    for (const char* ending : {"lock link", "screen lock"}) {
        SCOPED_TRACE(ending);
        // The first ending leaves the vault locked, so the second pass has to unlock it again.
        // Unlocking finishes in the background, hence the wait.
        if (!vm().session().isUnlocked()) {
            vm().session().unlockVault("correct horse");
            ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked(); }));
        }
        vm().editorSheet().beginNewItem(VaultItemKind::login);
        VornQtTestSupport::settle();
        app.openURLs({QUrl::fromLocalFile(QString::fromStdString(other.string())).toString()});
        // The box may be deleted when the session ends. QPointer turns null in that case, where a
        // plain pointer would dangle at the check below.
        QPointer<QMessageBox> question = app.switchVaultQuestion();
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(question->isVisible());

        // Compared as a string_view, since == on two const char pointers compares addresses and
        // not text.
        if (std::string_view(ending) == "lock link") {
            app.openURLs({QStringLiteral("vornkelo://lock")});
        } else {
            KeloSettings settings = vm().settingsAndLinks().settings();
            // Set explicitly, because a screen lock locks the vault only with this setting on.
            settings.lockOnSleep = true;
            vm().settingsAndLinks().setSettings(settings);
            systemEvents->lockScreen();
        }
        ASSERT_TRUE(waitUntil([&] { return !vm().session().isUnlocked(); }));
        VornQtTestSupport::settle();
        EXPECT_EQ(app.switchVaultQuestion(), nullptr);
        // Either outcome will do: the box deleted, or still there but hidden.
        EXPECT_TRUE(question.isNull() || !question->isVisible());
        EXPECT_EQ(vm().vaultFiles().activeVaultURL(), home);
        EXPECT_FALSE(vm().editorSheet().showItemEditorSheet());
    }
    const std::vector<std::string> lines = delegateLog("lifecycle");
    // One line for each of the two endings, so the user can find out why the file that was asked
    // about never opened.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("was not opened") != std::string::npos; }),
              2);
}

// Every link but an explicit lock leaves the item being edited as it is.
TEST_F(VornKeloAppDelegateTest, LinksOtherThanLockLeaveTheItemBeingEdited)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    // Gives the links below an item to find by "mail", while "nothing" matches no item. Both the
    // hit and the miss have to leave the editor open.
    addLogin("mail", "ada", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV");
    vm().editorSheet().beginNewItem(VaultItemKind::login);
    VornQtTestSupport::settle();
    for (const char* link : {"vornkelo://search?q=mail", "vornkelo://totp?id=mail", "vornkelo://totp?id=nothing",
                             "vornkelo://new?kind=note", "vornkelo://unlock", "vornkelo://generator",
                             "vornkelo://didezoriro", "vornkelo://ssh"}) {
        SCOPED_TRACE(link);
        // Guards the test itself: a misspelt link would be ignored and leave the editor open for
        // the wrong reason.
        ASSERT_TRUE(KeloURLCommand::parse(link).has_value());
        app.openURLs({QString::fromUtf8(link)});
        VornQtTestSupport::settle();
        EXPECT_TRUE(vm().session().isUnlocked());
        EXPECT_TRUE(vm().editorSheet().showItemEditorSheet());
    }
    // The counterpart: an explicit lock does close the editor, without asking.
    app.openURLs({QStringLiteral("vornkelo://lock")});
    EXPECT_FALSE(vm().editorSheet().showItemEditorSheet());
}

// A flood of search links is one search: the last of the event loop's turn, or the last before another command.
TEST_F(VornKeloAppDelegateTest, SearchLinksOfOneTurnAreCarriedOutOnce)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    int searches = 0;
    const QObject counting;
    QObject::connect(&vm().items(), &KeloStudioItems::searchQueryChanged, &counting, [&] { ++searches; });
    for (int call = 0; call < 50; ++call) {
        QStringList links;
        for (int i = 0; i < 100; ++i)
            links.push_back(QStringLiteral("vornkelo://search?q=s%1").arg(call * 100 + i));
        app.openURLs(links);
    }
    // Still none after 5000 links, because a search is held back until the event loop's turn and
    // each newer one takes its place.
    EXPECT_EQ(searches, 0);
    VornQtTestSupport::settle();
    EXPECT_EQ(searches, 1);
    // The last link sent: call 49 and i 99 give 49 * 100 + 99 = 4999.
    EXPECT_EQ(vm().items().searchQuery(), "s4999");

    // Order is kept around other commands: the search before a generator link is carried out before it.
    searches = 0;
    // "second" replaces "first" while both wait. The generator link then forces "second" through
    // before it acts, and "third" waits for the end of the turn. That makes one search now and two
    // after settle().
    app.openURLs({QStringLiteral("vornkelo://search?q=first"), QStringLiteral("vornkelo://search?q=second"),
                  QStringLiteral("vornkelo://generator"), QStringLiteral("vornkelo://search?q=third")});
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(vm().items().searchQuery(), "second");
    EXPECT_EQ(vm().items().destination(), KeloSidebarDestination::generator());
    VornQtTestSupport::settle();
    EXPECT_EQ(searches, 2);
    EXPECT_EQ(vm().items().searchQuery(), "third");
}

// What links delivered to a fresh, unlocked studio did: the view model's changes, studio shows, clipboard writes and
// log lines.
struct LinkEffects {
    int pages = 0;
    int searches = 0;
    int shows = 0;
    int editors = 0;
    int locks = 0;
    int vaultFiles = 0;
    std::int64_t clipboardWrites = 0;
    std::size_t logLines = 0;
    // Compares all fields, so a new counter takes part in the flood comparison by itself. The
    // output operator below has to be extended by hand.
    bool operator==(const LinkEffects&) const = default;
};

// GoogleTest prints both sides of a failed comparison with this, so the log names the counter that
// differs.
std::ostream& operator<<(std::ostream& out, const LinkEffects& e)
{
    return out << "pages " << e.pages << ", searches " << e.searches << ", shows " << e.shows << ", editors "
               << e.editors << ", locks " << e.locks << ", vault files " << e.vaultFiles << ", clipboard writes "
               << e.clipboardWrites << ", log lines " << e.logLines;
}

// Runs each delivery on a delegate and a vault of its own, so that the effects of one link and of
// thousands start from the same state and can be compared field by field.
class VornKeloAppDelegateFloodTest : public VornKeloAppDelegateTest {
protected:
    // The link `copies` times, 32 to a call as the bus hands them over, then the event loop's turn.
    LinkEffects deliver(const QString& link, int copies)
    {
        delegate.reset();
        VornKeloAppDelegate& app = makeDelegate();
        app.applicationDidFinishLaunching();
        // A new name for each delivery, "flood-1.vornvault", then "flood-2.vornvault" and so on,
        // so that createAndUnlock() does not meet the vault of an earlier one.
        vm().vaultFiles().setActiveVaultURL(vaultFolder / ("flood-" + std::to_string(++m_vaults) + ".vornvault"));
        createAndUnlock();
        addLogin("mail", "ada", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV");
        // The item's save written and taken in: a lock asked for with a save on its way waits for a look at the
        // file first, which a busy machine may not finish within the event loop's turn below.
        vm().persistenceCoordinator().waitForIdle();
        VornQtTestSupport::settle();
        LinkEffects effects;
        vm().settingsAndLinks().setOnOpenStudioRequested([&] { ++effects.shows; });
        const QObject counting;
        QObject::connect(&vm().items(), &KeloStudioItems::destinationChanged, &counting, [&] { ++effects.pages; });
        QObject::connect(&vm().items(), &KeloStudioItems::searchQueryChanged, &counting, [&] { ++effects.searches; });
        QObject::connect(&vm().editorSheet(), &KeloStudioEditorSheet::showItemEditorSheetChanged, &counting,
                         [&] { ++effects.editors; });
        QObject::connect(&vm().session(), &KeloStudioSession::locked, &counting, [&] { ++effects.locks; });
        QObject::connect(&vm().vaultFiles(), &KeloStudioVaultFiles::activeVaultURLChanged, &counting,
                         [&] { ++effects.vaultFiles; });
        // Taken after the setup, so that the login added above and its save do not count as
        // effects of the link.
        const std::int64_t clipboardBefore = clipboard->changeCount();
        // The number of entries is only a valid measure while the log holds fewer than the 100,000
        // asked for. Beyond that, both readings would stop at the same figure and the difference
        // would vanish.
        const std::size_t logBefore = logger->recentEntries(100'000, VornLogLevel::debug).size();
        // The header has no increment because the inner loop advances the count. With 32 to a
        // call, 2000 copies make 62 full calls and a last one of 16, all sent before the event
        // loop runs again.
        for (int sent = 0; sent < copies;) {
            QStringList call;
            for (; sent < copies && call.size() < KeloApplicationBusService::maximumDocuments; ++sent)
                call.push_back(link);
            app.openURLs(call);
        }
        VornQtTestSupport::settle();
        effects.clipboardWrites = clipboard->changeCount() - clipboardBefore;
        effects.logLines = logger->recentEntries(100'000, VornLogLevel::debug).size() - logBefore;
        return effects;
    }

private:
    // Counts the deliveries within one test. GoogleTest builds a new fixture for each test, so it
    // starts from zero every time.
    int m_vaults = 0;
};

// A flood of one link, of any kind, does what the link does once.
TEST_F(VornKeloAppDelegateFloodTest, AFloodOfOneLinkDoesWhatTheLinkDoesOnce)
{
    const QString otherVault =
        QUrl::fromLocalFile(QString::fromStdString((vaultFolder / "other.vornvault").string())).toString();
    for (const QString& link :
         {QStringLiteral("vornkelo://lock"), QStringLiteral("vornkelo://generator"), QStringLiteral("vornkelo://unlock"),
          QStringLiteral("vornkelo://didezoriro"), QStringLiteral("vornkelo://ssh"),
          QStringLiteral("vornkelo://search?q=mail"), QStringLiteral("vornkelo://totp?id=mail"),
          QStringLiteral("vornkelo://totp?id=nothing"), QStringLiteral("vornkelo://new?kind=note"), otherVault}) {
        SCOPED_TRACE(link.toStdString());
        const LinkEffects once = deliver(link, 1);
        // Without this, a link that does nothing at all would pass the comparison below.
        EXPECT_NE(once, LinkEffects {});
        EXPECT_EQ(deliver(link, 2000), once);
    }
}

// A lock link while the vault is locked: nothing to close, nothing redrawn, no log line.
TEST_F(VornKeloAppDelegateFloodTest, ALockLinkWhileLockedDoesNothingMore)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    app.openURLs({QStringLiteral("vornkelo://lock")});
    VornQtTestSupport::settle();
    ASSERT_FALSE(vm().session().isUnlocked());
    ASSERT_EQ(delegateLog("security"), std::vector<std::string> {"Vault locked (vornkelo://lock)"});

    int locks = 0;
    const QObject counting;
    QObject::connect(&vm().session(), &KeloStudioSession::locked, &counting, [&] { ++locks; });
    // One link per turn, with the event loop run in between. Sent in a single turn, the repeats
    // could be merged and would not show whether a later lock does something again.
    for (int turn = 0; turn < 3; ++turn) {
        app.openURLs({QStringLiteral("vornkelo://lock")});
        VornQtTestSupport::settle();
    }
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(delegateLog("security").size(), 1U);

    // Still a lock: what the clipboard holds of ours goes, and an unlock under way is called off.
    vm().context().copySecret("generated secret", "Password");
    ASSERT_EQ(clipboard->text(), "generated secret");
    // The unlock finishes in the background and the event loop does not run before the lock link,
    // so the link meets it half done.
    vm().session().unlockVault("correct horse");
    app.openURLs({QStringLiteral("vornkelo://lock")});
    EXPECT_EQ(clipboard->text(), "");
    EXPECT_FALSE(vm().session().isUnlocking());
    // Gives the cancelled unlock the time to finish. If its result were still taken in, the vault
    // would be open at the check below.
    vm().context().waitForBackgroundWork();
    VornQtTestSupport::settle();
    EXPECT_FALSE(vm().session().isUnlocked());
}

// Many different links in one turn: the first ones are carried out in order, the rest are dropped and counted once;
// a lock among them is never dropped.
TEST_F(VornKeloAppDelegateFloodTest, ManyDifferentLinksInOneTurnAreBounded)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    int pages = 0;
    const QObject counting;
    QObject::connect(&vm().items(), &KeloStudioItems::destinationChanged, &counting, [&] { ++pages; });
    for (int call = 0; call < 100; ++call) {
        QStringList links;
        // The two links alternate, so neither is a mere repeat of the one before it and each one
        // carried out changes the page. 100 calls of 16 pairs make 3200 links.
        for (int i = 0; i < 16; ++i) {
            links.push_back(QStringLiteral("vornkelo://generator"));
            links.push_back(QStringLiteral("vornkelo://ssh"));
        }
        app.openURLs(links);
    }
    app.openURLs({QStringLiteral("vornkelo://lock")});
    // The lock comes after 3200 other links, far past the limit, and still takes effect within its
    // own call.
    EXPECT_FALSE(vm().session().isUnlocked());
    VornQtTestSupport::settle();
    EXPECT_EQ(pages, VornKeloAppDelegate::maximumOutsideRequestsPerTurn);
    // Of the alternating links the even ones are ssh, so the 64th and last one carried out leaves
    // this page behind.
    EXPECT_EQ(vm().items().destination(), KeloSidebarDestination::sshAndEnv());
    const auto lifecycle = delegateLog("lifecycle");
    // 3200 links less the 64 carried out gives 3136. The lock is not among those dropped, and one
    // line stands for them all.
    EXPECT_NE(std::find(lifecycle.begin(), lifecycle.end(),
                        "Dropped 3136 links and files from outside: more than 64 different ones at once"),
              lifecycle.end());

    // The next turn starts afresh.
    app.openURLs({QStringLiteral("vornkelo://generator")});
    // The settle() above ended the crowded turn and with it the count, so this link is carried out
    // at once.
    EXPECT_EQ(vm().items().destination(), KeloSidebarDestination::generator());
}

TEST_F(VornKeloAppDelegateTest, ReopenAndTheViewModelBringTheStudioBack)
{
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    QMainWindow* window = app.studioWindowController()->window();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(app.applicationShouldHandleReopen());
    EXPECT_TRUE(window->isVisible());
    // The very same window is shown again. Closing it only hides it, so pointers to it stay usable
    // across a close and a reopen.
    EXPECT_EQ(app.studioWindowController()->window(), window);
    window->close();
    // The first pair of parentheses fetches the handler and the second calls it, the way the view
    // model would.
    vm().settingsAndLinks().onOpenStudioRequested()();
    EXPECT_TRUE(window->isVisible());
    vm().settingsAndLinks().onToggleQuickSearchHUD()();
    EXPECT_TRUE(app.quickSearchController()->isVisible());
}

TEST_F(VornKeloAppDelegateTest, StudioWindowKeepsItsFrameAcrossRuns)
{
    {
        VornKeloAppDelegate& app = makeDelegate();
        app.applicationDidFinishLaunching();
        QMainWindow* window = app.studioWindowController()->window();
        EXPECT_EQ(window->minimumSize(), QSize(1060, 680));
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8("VornKelo — by ZarquelOn"));
        // Larger than the 1060 by 680 minimum checked above, so the window does not have to
        // enlarge it and the numbers can be compared exactly later.
        window->setGeometry(QRect(40, 30, 1100, 700));
        window->close();
        delegate.reset();
    }
    // Read through a static method after the delegate is gone, so the frame comes from what was
    // stored and not from a live window.
    EXPECT_EQ(KeloStudioWindowController::savedFrame(), QRect(40, 30, 1100, 700));
    const QList<QRect> screens {QRect(0, 0, 1920, 1080)};
    EXPECT_EQ(KeloStudioWindowController::usableSavedFrame(QRect(40, 30, 1100, 700), screens), QRect(40, 30, 1100, 700));
    // Off every screen, or below the minimum size: not used.
    EXPECT_EQ(KeloStudioWindowController::usableSavedFrame(QRect(5000, 30, 1100, 700), screens), std::nullopt);
    // On the screen, but 800 by 600 is less than the 1060 by 680 minimum.
    EXPECT_EQ(KeloStudioWindowController::usableSavedFrame(QRect(0, 0, 800, 600), screens), std::nullopt);
}

// A search link that arrives while a sheet is open filters the list behind it, as the sheet closes and after.
TEST_F(VornKeloAppDelegateTest, SearchLinkDuringASheetFiltersTheList)
{
    // Set before the delegate is made, so that the studio is built with its real screens. The test
    // needs the actual list view.
    screens = keloStudioScreens();
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    addLogin("mail");
    addLogin("bank");
    // Starts away from the item list, so the search link has to bring the list up as well as
    // filter it.
    vm().items().setDestination(KeloSidebarDestination::settings());
    VornQtTestSupport::settle();
    vm().vaultFiles().setShowImportExportSheet(true);
    VornQtTestSupport::settle();

    app.openURLs({QStringLiteral("vornkelo://search?q=bank")});
    VornQtTestSupport::settle();
    // The sheet is a dialog somewhere below the main window. Rejecting the visible ones closes it
    // as the user would, and the view model's flag has to follow.
    for (QDialog* sheet : app.studioWindowController()->window()->findChildren<QDialog*>()) {
        if (sheet->isVisible())
            sheet->reject();
    }
    VornQtTestSupport::settle();
    EXPECT_FALSE(vm().vaultFiles().showImportExportSheet());

    // The list has no meta-object of its own: found by its C++ type.
    VaultItemListView* list = nullptr;
    for (QWidget* child : app.studioWindowController()->window()->findChildren<QWidget*>()) {
        // Hidden lists are passed over, since only the one on screen shows what the user sees.
        if (auto* candidate = dynamic_cast<VaultItemListView*>(child); candidate != nullptr && candidate->isVisible())
            list = candidate;
    }
    ASSERT_NE(list, nullptr);
    // The filter is checked in three places, the search field, the view model and the rows shown,
    // because a list built or refreshed around the closing sheet could miss one of them. Of "mail"
    // and "bank" one item is left.
    EXPECT_EQ(list->searchField()->text(), QStringLiteral("bank"));
    EXPECT_EQ(vm().items().filteredItems().size(), 1U);
    EXPECT_EQ(list->rowList()->model()->rowCount(), 1);
}

TEST(KeloApplicationArgumentsTest, DocumentsFromTheCommandLine)
{
    const QStringList arguments {QStringLiteral("/usr/bin/VornKelo"), QStringLiteral("--verbose"),
                                 QStringLiteral("vornkelo://search?q=prod"), QStringLiteral("VORNKELO://lock"),
                                 QStringLiteral("work.vornvault"), QStringLiteral("/abs/other.vornvault"),
                                 QStringLiteral("file:///abs/x.vornvault"), QStringLiteral("https://example.com/"),
                                 QString(9000, u'a')};
    EXPECT_EQ(KeloApplicationBusService::documentsFromArguments(arguments, QStringLiteral("/home/ada")),
              (QStringList {QStringLiteral("vornkelo://search?q=prod"), QStringLiteral("VORNKELO://lock"),
                            QStringLiteral("file:///home/ada/work.vornvault"), QStringLiteral("file:///abs/other.vornvault"),
                            QStringLiteral("file:///abs/x.vornvault")}));
    QStringList many {QStringLiteral("VornKelo")};
    // Forty valid links, more than one call may carry. The surplus is cut off and identical links
    // are not merged at this stage.
    for (int i = 0; i < 40; ++i)
        many.push_back(QStringLiteral("vornkelo://lock"));
    EXPECT_EQ(KeloApplicationBusService::documentsFromArguments(many, QDir::rootPath()).size(),
              KeloApplicationBusService::maximumDocuments);
}

} // namespace
