#include "KeloShellTestSupport.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QUrl>

#include "kelo/app/app/KeloApplicationBusService.h"
#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/VornKeloMain.h"
#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "vornkit/desktop/menu/VornAppMenuController.h"
#include "kelo/app/views/kit/KeloStudioScreens.h"

namespace {

// Saves the whole X screen as <name>.png when VORNKELO_SHOTS_DIR names a folder.
void x11ScreenShot(const char* name)
{
    VornQtTestSupport::settle();
    const char* dir = std::getenv("VORNKELO_SHOTS_DIR");
    if (dir == nullptr)
        return;
    std::filesystem::create_directories(dir);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

bool x11Wait(const std::function<bool()>& done, int milliseconds = 30'000)
{
    return waitUntil(done, std::chrono::milliseconds(milliseconds));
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The application's own leak report is not this test's subject.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, {});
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
    // The Vault menu of the window's menu bar, as a user opens it.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("165"), QStringLiteral("9"),
                                                  QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(800);
    x11ScreenShot("x11-vault-menu");
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, {QStringLiteral("vornkelo://lock")});
    ASSERT_TRUE(second.waitForFinished(30'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(x11Wait([&] { return runtimeLog().find("Vault locked (vornkelo:") != std::string::npos; }))
        << runtimeLog();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30'000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_NE(runtimeLog().find("Vault locked (app termination)"), std::string::npos);
    EXPECT_FALSE(bus->isServiceRegistered(QString::fromLatin1(KeloApplicationBusService::busName)).value());
}

// A start that finds the bus name held by an instance that does not answer says so in a window, not only on stderr.
TEST_F(KeloShellX11Test, ASecondStartThatGetsNoAnswerSaysSoInAWindow)
{
    VornQtTestSupport::application();
    const QString program = programPath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(x11Wait([&] {
        return bus->isServiceRegistered(QString::fromLatin1(KeloApplicationBusService::busName)).value();
    }));
    // Holding the name, answering nothing.
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);

    QProcess second;
    second.setProcessEnvironment(environment);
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
