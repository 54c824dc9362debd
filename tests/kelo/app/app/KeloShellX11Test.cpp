#include "KeloShellTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include "kelo/app/app/KeloApplicationBusService.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"
#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/VornKeloMain.h"
#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"
#include "vornkit/desktop/menu/VornAppKitLauncher.h"
#include "vornkit/desktop/menu/VornAppMenuController.h"
#include "kelo/app/views/editor/VaultItemEditorSheet.h"
#include "kelo/app/views/kit/KeloStudioScreens.h"

namespace {

bool x11Wait(const std::function<bool()>& done, int milliseconds = 30'000)
{
    return waitUntil(done, std::chrono::milliseconds(milliseconds));
}

// What an X tool prints, or nothing when it fails or does not end within ten seconds (this process answers the
// server meanwhile).
std::optional<QString> x11Tool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted(5000))
        return std::nullopt;
    if (!x11Wait([&] { return tool.state() == QProcess::NotRunning; }, 10'000)) {
        tool.kill();
        tool.waitForFinished(2000);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

int xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// The program's visible windows whose title matches `name`, as the X server lists them.
QStringList visibleWindowsOf(qint64 pid, const QString& name = QStringLiteral(".*"))
{
    const std::optional<QString> found =
        x11Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), name});
    return found ? found->split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// The program's window titled `name` has the keyboard: there is no window manager to give it, so it is given here,
// and the X server's own answer says it holds it.
bool keyboardAt(qint64 pid, const QString& name)
{
    return x11Wait([&] {
        const QStringList windows = visibleWindowsOf(pid, name);
        if (windows.isEmpty())
            return false;
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.front()});
        return x11Tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}) == windows.front();
    }, 120'000);
}

// What the program's focused text field holds, read as another X client reads it: the keys select the field's
// text and copy it, and the clipboard is asked for it. Nothing when no text field took the keys.
std::optional<QString> focusedFieldSeenOutside()
{
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
    return x11Tool(QStringLiteral("xclip"),
                   {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
}

// Types `text` into the program's focused text field in place of what it holds, once the keys are seen to reach
// the field: a marker is typed and read back through the clipboard until it arrives whole (keys sent before the
// field took the keyboard are lost, and the marker with them), then the text, which is read back too.
bool typeIntoFocusedField(const QString& text)
{
    int attempt = 0;
    const bool reached = x11Wait([&] {
        const QString marker = QStringLiteral("marker%1").arg(++attempt);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), marker});
        return x11Wait([&] { return focusedFieldSeenOutside() == marker; }, 15'000);
    }, 120'000);
    if (!reached)
        return false;
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    return x11Wait([&] { return focusedFieldSeenOutside() == text; }, 60'000);
}

class KeloShellX11Test : public KeloShellFixture {
protected:
    // Every line of the application's runtime logs under the test's data folder.
    [[nodiscard]] std::string runtimeLog() const
    {
        std::string all;
        if (!std::filesystem::exists(dataHome()))
            return all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataHome())) {
            if (entry.is_regular_file() && entry.path().string().find("logs") != std::string::npos) {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                all += text.str();
            }
        }
        return all;
    }

    static QString programPath()
    {
        // Test programs live in <build>/tests, the application in <build>.
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../VornKelo");
    }

    // The application's own leak report is not these tests' subject.
    static QProcessEnvironment programEnvironment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return environment;
    }

    // The application started as the first instance: what it says on stderr shows in the test's output.
    static void startFirstInstance(QProcess& process)
    {
        process.setProcessEnvironment(programEnvironment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(programPath(), {});
    }
};

TEST_F(KeloShellX11Test, GlobalHotkeyOpensTheQuickSearchPanel)
{
    realHotkeys = true;
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    ASSERT_TRUE(app.hasRegisteredHotkey());
    createAndUnlock();
    addLogin("GitHub", "ada@example.com", "otpauth://totp/GitHub:ada?secret=JBSWY3DPEHPK3PXP&issuer=GitHub");
    addLogin("Production Postgres", "postgres");
    addLogin("Stripe API", "");
    x11ScreenShot("x11-studio-window");

    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift+ctrl+alt+p")}), 0);
    ASSERT_TRUE(x11Wait([&] { return app.quickSearchController()->isVisible(); }));
    QuickSearchHUDView* view = app.quickSearchController()->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->results().size(), 3u);
    x11ScreenShot("x11-quick-search");
    view->setQuery(QStringLiteral("prod"));
    x11ScreenShot("x11-quick-search-query");

    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift+ctrl+alt+p")}), 0);
    EXPECT_TRUE(x11Wait([&] { return !app.quickSearchController()->isVisible(); }));

    app.menuBarController()->showPopover();
    x11ScreenShot("x11-tray-popover");
    app.menuBarController()->closePopover();
    QMenu* menu = app.menuBarController()->contextMenu();
    app.menuBarController()->rebuildContextMenu();
    menu->popup(QPoint(900, 40));
    x11ScreenShot("x11-tray-menu");
    menu->hide();
}

TEST_F(KeloShellX11Test, SecondStartReachesTheRunningApplicationAndSigtermLocksInOrder)
{
    VornQtTestSupport::application();
    const QString program = programPath();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    QProcess first;
    startFirstInstance(first);
    ASSERT_TRUE(first.waitForStarted());
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_TRUE(x11Wait([&] {
        return bus->isServiceRegistered(QString::fromLatin1(KeloApplicationBusService::busName)).value();
    }));
    ASSERT_TRUE(x11Wait([&] { return runtimeLog().find("launched (Linux") != std::string::npos; }));
    // The window is on screen once the middle of the screen is no longer the server's black.
    EXPECT_TRUE(x11Wait([] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return screen.pixelColor(screen.width() / 2, screen.height() / 4) != QColor(Qt::black);
    }));
    x11ScreenShot("x11-application-started");
    // The Vault menu of the window's menu bar, as a user opens it: on screen once the program maps its window.
    const qsizetype windowsBefore = visibleWindowsOf(first.processId()).size();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("165"), QStringLiteral("9"), QStringLiteral("click"),
             QStringLiteral("1")});
    EXPECT_TRUE(x11Wait([&] { return visibleWindowsOf(first.processId()).size() > windowsBefore; }));
    x11ScreenShot("x11-vault-menu");
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});

    // A lock link finds the vault locked and closes nothing; the vault file after it is switched to, which the log
    // shows.
    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.start(program, {QStringLiteral("vornkelo://lock"),
                           QString::fromStdString((dataHome() / "other.vornvault").string())});
    ASSERT_TRUE(second.waitForFinished(30'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(x11Wait([&] { return runtimeLog().find("Vault locked (switch vault)") != std::string::npos; }))
        << runtimeLog();
    EXPECT_EQ(runtimeLog().find("Vault locked (vornkelo:"), std::string::npos) << runtimeLog();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30'000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_NE(runtimeLog().find("Vault locked (app termination)"), std::string::npos);
    EXPECT_FALSE(bus->isServiceRegistered(QString::fromLatin1(KeloApplicationBusService::busName)).value());
}

// SIGTERM while the item editor holds a change: the program asks nothing, saves the draft with the vault's key,
// locks and ends within its bound. (It used to ask "Discard your changes?" and go on running, unlocked.) With
// another process holding the vault's folder, it still ends within the bound: the draft is noted on disk (in a
// folder of its own) before its write starts, the log says the write was not done, and the status is not 0.
TEST_F(KeloShellX11Test, SigtermWithTheEditorOpenSavesTheDraftLocksAndEndsWithinTheBound)
{
    VornQtTestSupport::application();
    const QString program = programPath();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    // The default vault, made here with few rounds so that the program opens it quickly.
    const std::filesystem::path vault = VaultStore::defaultDirectory() / "default.vornvault";
    const std::string password = "sigterm horse";
    for (const bool folderHeld : {false, true}) {
        SCOPED_TRACE(folderHeld ? "folder held by another process" : "folder free");
        std::filesystem::remove(vault);
        {
            const VaultStore maker(vault.parent_path(), testRounds, 10,
                                   VaultStore::Ports{systemClock(), systemRandom()});
            VaultDocument document;
            document.vaultName = "Signal Vault";
            document.folders = {"Personal"};
            maker.createAndSaveVault(document, password, vault).sessionKey->zeroize();
        }
        const std::size_t logBefore = runtimeLog().size();
        QProcess app;
        startFirstInstance(app);
        ASSERT_TRUE(app.waitForStarted());
        const auto newLog = [&] { return runtimeLog().substr(std::min(logBefore, runtimeLog().size())); };
        // A loaded machine may take a minute to start the program under the sanitizers.
        ASSERT_TRUE(x11Wait([&] { return newLog().find("launched (Linux") != std::string::npos; }, 120'000));
        const auto unlocked = [&] { return newLog().find("Vault unlocked") != std::string::npos; };
        const auto refusals = [&] {
            const std::string log = newLog();
            std::size_t count = 0;
            for (std::size_t at = log.find("Vault unlock failed"); at != std::string::npos;
                 at = log.find("Vault unlock failed", at + 1))
                ++count;
            return count;
        };
        // The lock screen takes the password once the studio window has the keyboard: its field has the focus
        // from the moment it shows. A password a loaded machine cut short is refused, and is typed again.
        for (int attempt = 0; attempt < 5 && !unlocked(); ++attempt) {
            ASSERT_TRUE(keyboardAt(app.processId(), QStringLiteral("^VornKelo")));
            const std::size_t refusedBefore = refusals();
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                     QString::fromStdString(password)});
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            ASSERT_TRUE(x11Wait([&] { return unlocked() || refusals() > refusedBefore; }, 120'000)) << newLog();
        }
        ASSERT_NE(newLog().find("Vault unlocked"), std::string::npos) << newLog();
        ASSERT_TRUE(keyboardAt(app.processId(), QStringLiteral("^VornKelo")));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")});
        // The sheet's title field takes what is typed once the sheet has the keyboard; what it holds is read back.
        ASSERT_TRUE(keyboardAt(app.processId(), QStringLiteral("^New Login$")));
        ASSERT_TRUE(typeIntoFocusedField(QStringLiteral("Typed before SIGTERM")));
        x11ScreenShot(folderHeld ? "x11-editor-before-sigterm-folder-held" : "x11-editor-before-sigterm");

        // Another process's writer stopped while it held the vault's folder.
        int folder = -1;
        if (folderHeld) {
            folder = ::open(vault.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            ASSERT_EQ(::flock(folder, LOCK_EX), 0);
        }
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(static_cast<pid_t>(app.processId()), SIGTERM), 0);
        const bool ended = app.waitForFinished(static_cast<int>(VornKeloMain::terminationBoundSeconds + 10) * 1000);
        if (!ended) {
            app.kill();
            app.waitForFinished();
        }
        const std::vector<KeloUnsavedDraftNotes::Note> notes =
            KeloUnsavedDraftNotes::read(KeloUnsavedDraftNotes::folderIn(VaultStore::defaultDirectory()));
        if (folder >= 0) {
            ::close(folder);
        }
        ASSERT_TRUE(ended) << "still running after SIGTERM";
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(VornKeloMain::terminationBoundSeconds));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        const std::string log = newLog();
        if (!folderHeld) {
            EXPECT_EQ(app.exitCode(), 0);
            EXPECT_NE(log.find("Saved the item editor's draft before the lock"), std::string::npos) << log;
            EXPECT_NE(log.find("Vault locked (app termination)"), std::string::npos) << log;
            EXPECT_TRUE(notes.empty());
            const VaultStore reader(vault.parent_path(), testRounds, 10,
                                    VaultStore::Ports{systemClock(), systemRandom()});
            const VaultDocument written = reader.loadVault(vault, password);
            // What was typed, though a busy machine may have dropped its first keys.
            EXPECT_TRUE(std::any_of(written.items.begin(), written.items.end(),
                                    [](const VaultItem& item) { return item.title.ends_with("SIGTERM"); }))
                << written.items.size() << " items";
            continue;
        }
        EXPECT_EQ(app.exitCode(), 1);
        EXPECT_EQ(log.find("Saved the item editor's draft before the lock"), std::string::npos) << log;
        EXPECT_NE(log.find("not yet written when the program ended"), std::string::npos) << log;
        // Kept before the wait, the change lets the process go well before the bound.
        EXPECT_NE(log.find("is kept for the next unlock of the vault"), std::string::npos) << log;
        // Kept, not only named: the draft sealed under the vault's key before the wait, for its next unlock.
        EXPECT_TRUE(notes.empty());
        const VaultStore reader(vault.parent_path(), testRounds, 10, VaultStore::Ports{systemClock(), systemRandom()});
        VaultCryptoEngine::DocumentOpenResult opened = reader.loadVaultWithSessionKey(vault, password);
        const std::vector<KeloUnwrittenChanges::Entry> kept =
            KeloUnwrittenChanges::entriesFor(KeloUnsavedDraftNotes::folderIn(VaultStore::defaultDirectory()),
                                             KeloUnsavedDraftNotes::vaultIdentity(opened.document));
        ASSERT_EQ(kept.size(), 1U);
        const std::optional<KeloUnwrittenChanges::Record> record = KeloUnwrittenChanges::open(kept.front(), *opened.sessionKey);
        opened.sessionKey->zeroize();
        ASSERT_TRUE(record.has_value());
        EXPECT_TRUE(std::any_of(record->session.items.begin(), record->session.items.end(),
                                [](const VaultItem& item) { return item.title.ends_with("SIGTERM"); }));
        std::filesystem::remove_all(KeloUnsavedDraftNotes::folderIn(VaultStore::defaultDirectory()));
    }
}

// A start that finds the bus name held by an instance that does not answer says so in a window, not only on stderr.
TEST_F(KeloShellX11Test, ASecondStartThatGetsNoAnswerSaysSoInAWindow)
{
    VornQtTestSupport::application();
    const QString program = programPath();
    QProcess first;
    startFirstInstance(first);
    ASSERT_TRUE(first.waitForStarted());
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(x11Wait([&] {
        return bus->isServiceRegistered(QString::fromLatin1(KeloApplicationBusService::busName)).value();
    }));
    // Holding the name, answering nothing.
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);

    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.start(program, {QStringLiteral("vornkelo://lock")});
    ASSERT_TRUE(second.waitForStarted());
    const QString pid = QString::number(second.processId());
    const bool shown = x11Wait([&] {
        return second.state() == QProcess::Running &&
               QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid,
                                  QStringLiteral("--name"), QStringLiteral("^VornKelo$")}) == 0;
    }, 90'000); // the bus waits ten seconds for an answer, and a loaded machine starts slowly
    EXPECT_TRUE(shown);
    x11ScreenShot("x11-running-instance-silent");
    if (shown)
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    if (!second.waitForFinished(10'000))
        second.kill();
    second.waitForFinished();
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_NE(second.readAllStandardError().indexOf("the running instance did not answer"), -1);

    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30'000));
}

// The question over the item editor, and the lock screen of a vault outside the default folder, as a user sees them.
TEST_F(KeloShellX11Test, TheSwitchQuestionStandsOverTheEditorInEitherLanguage)
{
    screens = keloStudioScreens();
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    createAndUnlock();
    addLogin("GitHub", "ada@example.com");
    const std::filesystem::path other = home() / "Downloads" / "default.vornvault";
    const QString otherURL = QUrl::fromLocalFile(QString::fromStdString(other.string())).toString();
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        vm().settingsAndLinks().setLanguage(language);
        vm().editorSheet().beginNewItem(VaultItemKind::login);
        VornQtTestSupport::settle();
        app.openURLs({otherURL});
        QMessageBox* question = app.switchVaultQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(x11Wait([&] { return question->isActiveWindow(); }, 5'000));
        x11ScreenShot(language == VornLanguage::en ? "x11-switch-question-en" : "x11-switch-question-tr");
        question->escapeButton()->click();
        VornQtTestSupport::settle();
        EXPECT_TRUE(vm().editorSheet().showItemEditorSheet());
        vm().editorSheet().setShowItemEditorSheet(false);
        VornQtTestSupport::settle();
    }
    app.openURLs({otherURL});
    VornQtTestSupport::settle();
    EXPECT_EQ(vm().vaultFiles().activeVaultURL(), other);
    x11ScreenShot("x11-lock-screen-other-folder-tr");
    vm().settingsAndLinks().setLanguage(VornLanguage::en);
    x11ScreenShot("x11-lock-screen-other-folder-en");
}

} // namespace

// Ctrl+E edits the selected item even while the search field has the focus.
TEST_F(KeloShellX11Test, EditShortcutWorksFromTheSearchField)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    makeDelegate().applicationDidFinishLaunching();
    auto menus = std::make_unique<VornAppMenuController>(VornKeloMain::menuConfiguration(*delegate));
    createAndUnlock();
    const VaultItem item = addLogin("github");
    vm().items().setSelectedItemID(item.id);
    QMainWindow window;
    menus->installInto(window.menuBar());
    auto* search = new QLineEdit(&window);
    window.setCentralWidget(search);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    search->setFocus();
    QTest::keyClick(search, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(vm().editorSheet().showItemEditorSheet());
    vm().editorSheet().setShowItemEditorSheet(false);
    window.close();
    menus.reset();
}

// Ctrl+L and Ctrl+Q typed in the item editor, whose sheet blocks the window's menus, ask about its draft as they
// do from the window: a lock asks to save before locking, a quit asks once to save before quitting, and the answer
// carries the lock or the quit through.
TEST_F(KeloShellX11Test, LockAndQuitKeysAskFromTheItemEditor)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    screens = keloStudioScreens();
    VornKeloAppDelegate& app = makeDelegate();
    int quits = 0;
    app.setQuitAction([&] { ++quits; });
    VornAppKitLauncher::install(std::make_unique<QObject>(), VornKeloMain::menuConfiguration(app));
    struct Uninstall {
        ~Uninstall() { VornAppKitLauncher::uninstall(); }
    } uninstall;
    app.applicationDidFinishLaunching();
    createAndUnlock();
    int lockSheets = 0;
    const QObject counting;
    QObject::connect(&vm().session(), &KeloStudioSession::lockNeedsAnswerChanged, &counting, [&] {
        lockSheets += vm().session().lockNeedsAnswer() ? 1 : 0;
    });

    vm().editorSheet().beginNewItem(VaultItemKind::login);
    auto* sheet = app.studioWindowController()->window()->findChild<VaultItemEditorSheet*>();
    ASSERT_NE(sheet, nullptr);
    auto* title = sheet->findChild<QLineEdit*>(QStringLiteral("editor.title"));
    ASSERT_NE(title, nullptr);
    // The keys reach the sheet once it is the active window and its title field has the focus.
    ASSERT_TRUE(x11Wait([&] { return sheet->isActiveWindow() && QApplication::focusWidget() == title; }));
    QTest::keyClicks(title, QStringLiteral("Typed in the editor"));
    const auto buttonNamed = [](QMessageBox& box, const QString& text) -> QAbstractButton* {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    };

    QTest::keyClick(title, Qt::Key_L, Qt::ControlModifier);
    QMessageBox* question = sheet->lockQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(x11Wait([&] { return question->isVisible(); }));
    EXPECT_EQ(question->text(), QStringLiteral("Save your changes before locking?"));
    ASSERT_NE(buttonNamed(*question, QStringLiteral("Save and Lock")), nullptr);
    ASSERT_NE(buttonNamed(*question, QStringLiteral("Discard and Lock")), nullptr);
    x11ScreenShot("x11-editor-lock-key-question");
    question->escapeButton()->click();
    VornQtTestSupport::settle();
    EXPECT_TRUE(vm().session().isUnlocked());
    EXPECT_TRUE(vm().editorSheet().showItemEditorSheet());

    // Back in the editor, as a click there puts the user (no window manager does it here).
    sheet->activateWindow();
    ASSERT_TRUE(x11Wait([&] { return sheet->isActiveWindow() && QApplication::focusWidget() == title; }));
    QTest::keyClick(title, Qt::Key_Q, Qt::ControlModifier);
    question = sheet->lockQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(x11Wait([&] { return question->isVisible(); }));
    EXPECT_EQ(question->text(), QStringLiteral("Save your changes before quitting?"));
    ASSERT_NE(buttonNamed(*question, QStringLiteral("Discard and Quit")), nullptr);
    QAbstractButton* saveAndQuit = buttonNamed(*question, QStringLiteral("Save and Quit"));
    ASSERT_NE(saveAndQuit, nullptr);
    x11ScreenShot("x11-editor-quit-key-question");
    saveAndQuit->click();
    EXPECT_TRUE(x11Wait([&] { return quits == 1; }));
    EXPECT_FALSE(vm().session().isUnlocked());
    EXPECT_EQ(lockSheets, 0) << "asked once, in the editor";
    const VaultDocument saved = store->loadVault(vm().vaultFiles().activeVaultURL(), "correct horse");
    EXPECT_TRUE(std::any_of(saved.items.begin(), saved.items.end(),
                            [](const VaultItem& item) { return item.title == "Typed in the editor"; }));
}

namespace {

// What another program reads from the primary selection now; this process answers while it waits.
QByteArray primarySelectionSeenOutside()
{
    QProcess xclip;
    xclip.start("xclip", {"-selection", "primary", "-o"});
    EXPECT_TRUE(xclip.waitForStarted(5000));
    EXPECT_TRUE(x11Wait([&] { return xclip.state() == QProcess::NotRunning; }, 10'000));
    if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished(2000);
    }
    return xclip.readAllStandardOutput();
}

struct SelectingField {
    const char* name;
    std::function<QWidget*(const QString&)> make;
    std::function<void(QWidget*)> select;
};

void selectAllByKeys(QWidget* field)
{
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
}

QWidget* revealedSecretField(const QString& text)
{
    auto* field = new VornSecretLineEdit;
    field->setText(text);
    return field;
}

// The ways a secret shows as selectable text: a revealed secret field, a multi-line secret editor, a read-only view
// of a value; selected with the keyboard and with the mouse.
std::vector<SelectingField> selectingFields()
{
    return {
        {"revealed secret field", revealedSecretField, selectAllByKeys},
        {"secret field selected by double click", revealedSecretField,
         [](QWidget* field) { QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2)); }},
        {"multi-line editor",
         [](const QString& text) {
             auto* editor = new QPlainTextEdit;
             editor->setPlainText(text);
             return editor;
         },
         selectAllByKeys},
        {"read-only text",
         [](const QString& text) {
             auto* view = new QTextEdit;
             view->setPlainText(text);
             view->setReadOnly(true);
             view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
             return view;
         },
         selectAllByKeys},
    };
}

// Shows the field in a window of its own, selects its text as a user would and returns what another program then
// reads from the primary selection.
QByteArray primaryAfterSelecting(const SelectingField& kind, const QString& text)
{
    QMainWindow window;
    QWidget* field = kind.make(text);
    window.setCentralWidget(field);
    window.resize(420, 160);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    kind.select(field);
    VornQtTestSupport::settle();
    return primarySelectionSeenOutside();
}

} // namespace

TEST_F(KeloShellX11Test, TextSelectedInTheApplicationNeverReachesThePrimarySelection)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString secret = QStringLiteral("Zq7selectedsecret");
    // Before the application starts, selecting does offer the text there: the check below can fail.
    EXPECT_EQ(primaryAfterSelecting(selectingFields().front(), secret), secret.toUtf8());

    makeDelegate().applicationDidFinishLaunching();
    // What this process offered before it started is withdrawn too.
    EXPECT_TRUE(primarySelectionSeenOutside().isEmpty());
    for (const SelectingField& kind : selectingFields()) {
        SCOPED_TRACE(kind.name);
        EXPECT_FALSE(primaryAfterSelecting(kind, secret).contains("secret"));
        EXPECT_FALSE(QGuiApplication::clipboard()->ownsSelection());
    }
}

TEST_F(KeloShellX11Test, AnotherProgramsPrimarySelectionStaysAndStillPastes)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    makeDelegate().applicationDidFinishLaunching();
    QProcess outside;
    outside.start("xclip", {"-quiet", "-i", "-selection", "primary"});
    ASSERT_TRUE(outside.waitForStarted(5000));
    outside.write("text from elsewhere");
    outside.closeWriteChannel();
    EXPECT_TRUE(x11Wait([] { return QGuiApplication::clipboard()->text(QClipboard::Selection) == "text from elsewhere"; },
                        10'000));
    EXPECT_EQ(primarySelectionSeenOutside(), "text from elsewhere");
    outside.kill();
    outside.waitForFinished(5000);
}
