#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>

// The view model first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "BenchClocks.h"
#include "BenchFolderRenameWatch.h"
#include "BenchScreenRepaints.h"
#include "BenchSources.h"
#include "BenchStudioSession.h"
#include "BenchVaultItems.h"
#include "BenchVirtualXServer.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/app/KeloStudioWindowController.h"
#include "kelo/app/app/KeloSystemEvents.h"
#include "kelo/app/app/VornKeloAppDelegate.h"
#include "kelo/app/app/VornKeloMain.h"
#include "kelo/app/views/browse/VaultItemDetailView.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/desktop/menu/VornAppKitLauncher.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"

extern char** environ;

// The application as the user meets it, in this process: the delegate with its desktop environment, the studio
// window with sidebar, list and detail pane shown at 1280×820, over a 10,000-item vault in a temporary home, on a
// virtual X server of the run's own (or the X server of DISPLAY when VORNKELO_BENCH_X11=1). Every figure runs
// from the user's action (a click, a key) until the window is idle again (events processed, workers' results
// taken, the window painted); the GUI thread's share is its own CPU time. bench_RealApplication measures the
// program itself on the same paths, from outside.
namespace {

namespace fs = std::filesystem;

using BenchVaultItems::itemCount;
using BenchStudioSession::masterPassword;
using BenchStudioSession::median;
using BenchStudioSession::typedNote;
using BenchStudioSession::typedQuery;
constexpr int windowWidth = 1280;
constexpr int windowHeight = 820;
constexpr int savesBeforeMemory = 10;
constexpr int lockCyclesBeforeMemory = 3;
// Long enough for the list's one-second ticker to fire and for caches to cool as between a user's actions.
constexpr double idlePauseMs = 1'600;
// The user's hand moving from the edited field to the Save button.
constexpr double beforeSaveClickMs = 400;
constexpr int firstUnlockSamples = 5;
// Set in the child process a first-unlock sample runs in: the file its figures go to.
constexpr const char* firstUnlockReportVariable = "VORNKELO_BENCH_FIRST_UNLOCK_REPORT";
// The large vault whose unlocks' memory is compared, and the variable naming the file its sample's figures go to.
constexpr int largeItemCount = 100'000;
constexpr const char* unlockMemoryReportVariable = "VORNKELO_BENCH_UNLOCK_MEMORY_REPORT";
// A flood of links from outside, and how many the bus hands over in one call.
constexpr int floodLinks = 2'000;
constexpr int linksPerBusCall = 32;

using BenchClocks::processCPUMilliseconds;
using BenchClocks::statusMegabytes;
using BenchClocks::threadCPUMilliseconds;
using BenchClocks::wallMilliseconds;

// The studio's folder, once it is made.
fs::path& studioFolder()
{
    static fs::path folder;
    return folder;
}

// The virtual X server this process started, if it started one.
BenchVirtualXServer*& ownXServer()
{
    static BenchVirtualXServer* server = nullptr;
    return server;
}

// Every way out of this program once a studio may run. The application is never torn down, and its workers may
// still run: the libraries' exit handlers (OpenSSL's, Qt's globals) would take their state from under them. So the
// folder is removed, the report flushed, and the process ends here with its status, before any of them.
[[noreturn]] void endProcess(int status)
{
    std::error_code ignored;
    if (!studioFolder().empty())
        fs::remove_all(studioFolder(), ignored);
    if (ownXServer() != nullptr)
        ownXServer()->stop();
    std::fflush(nullptr);
    std::_Exit(status);
}

// Counts the paints of one widget and everything inside it, so a figure can say it was really drawn.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* watched) : m_watched(watched) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_watched.isNull() && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == m_watched || m_watched->isAncestorOf(widget))
                ++paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_watched;
};

// Writes the vault of `items` items from a child process, so the items built for them never count in this process's
// memory.
void writeVault(int items)
{
    if (!BenchStudioSession::writeVault(std::nullopt, "bench_StudioWindow", items)) {
        std::fprintf(stderr, "bench_StudioWindow: no vault to open\n");
        endProcess(1);
    }
}

// Set for the first-unlock samples started from this program: the display of the server the run already has.
constexpr const char* benchDisplayVariable = "VORNKELO_BENCH_DISPLAY";

// The studio runs on an X server, as on a desktop: the offscreen platform leaves the window system's share of the
// work out (events read from the server, every paint sent to it, the sheet's windows made and destroyed), a third
// of a save's GUI time. The X server of DISPLAY when VORNKELO_BENCH_X11=1, else a virtual one of the run's own;
// offscreen only when none can start.
bool onXServer()
{
    const char* asked = std::getenv("VORNKELO_BENCH_X11");
    const char* display = std::getenv("DISPLAY");
    if (asked != nullptr && std::string_view(asked) == "1" && display != nullptr && *display != '\0')
        return true;
    if (const char* shared = std::getenv(benchDisplayVariable); shared != nullptr && *shared != '\0') {
        ::setenv("DISPLAY", shared, 1);
        return true;
    }
    auto* server = new BenchVirtualXServer();
    if (server->display().empty()) {
        delete server;
        std::fprintf(stderr, "bench_StudioWindow: no virtual X server (Xvfb) started; on the offscreen platform the "
                             "figures leave the window system's share out\n");
        return false;
    }
    ownXServer() = server;
    ::setenv("DISPLAY", server->display().c_str(), 1);
    ::setenv(benchDisplayVariable, server->display().c_str(), 1);
    return true;
}

void sendKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

int keyOf(QChar character)
{
    if (character == QLatin1Char(' '))
        return Qt::Key_Space;
    return Qt::Key_A + (character.toLower().unicode() - 'a');
}

// A left click in the middle of the button, as the window system delivers it.
void click(QWidget* button)
{
    const QPointF local = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

template <typename T>
T* findWidget(QWidget* root)
{
    // The application's views have no meta-object of their own, so they are found by type.
    if (root == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<T*>(root))
        return found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<T*>(widget))
            return found;
    }
    return nullptr;
}

// Notes the wall time at which a file is next renamed into place: on the writing thread, as its rename returns
// (a watcher thread woken by the event would add its own wake-up, on a busy machine no small part, and could
// still be asleep when the save has finished), and, as proof from outside the program, by the folder's
// IN_MOVED_TO event for the name.
class FileReplacementWatch {
public:
    explicit FileReplacementWatch(const fs::path& file) : m_outside(file)
    {
        {
            const std::lock_guard lock(renamed().mutex);
            renamed().target = file.string();
            renamed().at = -1;
        }
        VornPrivateFile::detail::setFileRenameForTesting(timedRename);
    }
    ~FileReplacementWatch()
    {
        VornPrivateFile::detail::setFileRenameForTesting(nullptr);
    }
    FileReplacementWatch(const FileReplacementWatch&) = delete;
    FileReplacementWatch& operator=(const FileReplacementWatch&) = delete;

    // Wall time just after the rename, or a negative number when none was done.
    double replacedAtMs() const
    {
        const std::lock_guard lock(renamed().mutex);
        return renamed().at;
    }

    // Whether the folder told of the rename, waiting a while for the watcher to hear it.
    bool seenFromOutside() const
    {
        const double deadline = wallMilliseconds() + 5'000;
        while (!m_outside.heard() && wallMilliseconds() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_outside.heard();
    }

private:
    struct Renamed {
        std::mutex mutex;
        std::string target;
        double at = -1;
    };
    static Renamed& renamed()
    {
        static Renamed instance;
        return instance;
    }

    // Every staged file of the program is renamed through here while a watch lives.
    static int timedRename(const char* from, const char* to)
    {
        const int result = ::rename(from, to);
        const double now = wallMilliseconds();
        if (result == 0) {
            const std::lock_guard lock(renamed().mutex);
            if (renamed().target == to && renamed().at < 0)
                renamed().at = now;
        }
        return result;
    }

    BenchFolderRenameWatch m_outside;
};

// How long a flood of links kept the window from answering.
struct FloodFigures {
    // From the first call until the input queued behind the flood was handled.
    double answer = 0;
    // From the first call until the window was idle again.
    double idle = 0;
    double gui = 0;
    bool complete = false;
};

// What one save through the editor sheet cost, from the click on Save until all of it was done.
struct SaveFigures {
    double gui = 0;
    // The click's own handling: the draft checked and stored, the sheet closed.
    double click = 0;
    double cpu = 0;
    double wall = 0;
    // From the click until the new file had replaced the old.
    double fileWall = 0;
    // From the click until the X server last drew on the screen, where it reports that (`repaints` counts those).
    double repaintWall = 0;
    int repaints = 0;
    int detailPaints = 0;
    bool complete = false;

    // The figures of several saves, summed.
    SaveFigures& operator+=(const SaveFigures& other)
    {
        gui += other.gui;
        click += other.click;
        cpu += other.cpu;
        wall += other.wall;
        fileWall += other.fileWall;
        repaintWall += other.repaintWall;
        repaints += other.repaints;
        detailPaints += other.detailPaints;
        return *this;
    }
};

class StudioApp {
public:
    explicit StudioApp(bool unlockAtStart = true, int items = itemCount)
    {
        char pattern[] = "/tmp/vornkelo-studio-bench-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        studioFolder() = m_folder;
        // The run touches nothing of the user's: its own home, and no session bus (keyring, suite signals).
        ::setenv("HOME", m_folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_folder / "cache").c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (m_folder / "no-bus").string()).c_str(), 1);
        if (onXServer())
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        else
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("VORNKELO_MASTER_PASSWORD");
        writeVault(items);

        static int argc = 1;
        static char name[] = "bench_StudioWindow";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setQuitOnLastWindowClosed(false);

        VornKeloAppEnvironment environment = VornKeloAppEnvironment::desktop();
        // The store's own reader, timed on its worker; once it has derived the key and decoded the vault, the GUI
        // thread's clock is read by the first event after it, which splits an unlock's GUI time at the derived key.
        environment.studioPorts.openVault = [this](const VaultStore& store, const fs::path& vault,
                                                   std::string_view password) {
            const double start = wallMilliseconds();
            VaultCryptoEngine::DocumentOpenResult opened = store.loadVaultWithSessionKey(vault, password);
            m_deriveMs = wallMilliseconds() - start;
            QMetaObject::invokeMethod(
                m_application.get(), [this] { m_keyDerivedAtGUIms = threadCPUMilliseconds(); }, Qt::QueuedConnection);
            return opened;
        };
        auto delegate = std::make_unique<VornKeloAppDelegate>(std::move(environment));
        m_delegate = delegate.get();
        // Kept with the application's menus, as the program keeps them: the studio window carries its menu bar.
        VornAppMenuConfiguration menus = VornKeloMain::menuConfiguration(*m_delegate);
        VornAppKitLauncher::install(std::move(delegate), std::move(menus));
        m_delegate->applicationDidFinishLaunching();
        m_delegate->openStudioWindow();
        window().resize(windowWidth, windowHeight);
        QObject::connect(&model().tools(), &KeloStudioTools::didezoriroReportChanged, [this] { ++m_reports; });
        processUntilIdle();
        m_startRSSmb = statusMegabytes("VmRSS");
        if (unlockAtStart)
            unlock();
    }

    KeloStudioViewModel& model() const { return m_delegate->viewModel(); }
    QMainWindow& window() const { return *m_delegate->studioWindowController()->window(); }
    MainKeloStudioView* rootView() const { return findWidget<MainKeloStudioView>(window().centralWidget()); }
    VaultItemListView* list() const { return findWidget<VaultItemListView>(window().centralWidget()); }
    VaultItemDetailView* detail() const { return findWidget<VaultItemDetailView>(window().centralWidget()); }

    // Runs the event loop until a few passes in a row find nothing to do. Widgets handed to deleteLater go too, as
    // the application's own loop deletes them when it gets control back; no loop runs here to do it.
    static void processUntilIdle()
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        const double deadline = wallMilliseconds() + 5'000;
        for (int quiet = 0; quiet < 3 && wallMilliseconds() < deadline;) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            quiet = dispatcher->processEvents(QEventLoop::AllEvents) ? 0 : quiet + 1;
        }
    }

    // Sleeps until an event arrives (the list's one-second ticker bounds the wait). The overload with a time limit
    // would poll without sleeping and charge the wait to this thread.
    static void waitForEvents() { QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents); }

    // The application left alone for this long, its event loop asleep between the timers that wake it, as
    // between two actions of a user.
    static void pauseIdle(double milliseconds)
    {
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(static_cast<int>(milliseconds));
        const double end = wallMilliseconds() + milliseconds;
        while (wallMilliseconds() < end)
            waitForEvents();
        processUntilIdle();
    }

    // Waits (without spending this thread's time) for the audit report newer than the `seen`-th.
    void waitForAuditAfter(int seen) const
    {
        const double deadline = wallMilliseconds() + 60'000;
        while (m_reports <= seen && wallMilliseconds() < deadline)
            waitForEvents();
    }

    // The master password typed into the lock screen's field and Return pressed there, as the window system
    // delivers the key; then until the studio is painted with its list and the audit's report is taken. Timed
    // from the key: what the GUI thread does while the key is derived (the studio built ahead, the spinner) is
    // part of the wait.
    void unlock()
    {
        const int seen = m_reports;
        MainKeloStudioView* root = rootView();
        LockAndOnboardingView* lockScreen = root != nullptr ? root->lockScreen() : nullptr;
        if (lockScreen == nullptr) {
            std::fprintf(stderr, "bench_StudioWindow: no lock screen to unlock from\n");
            endProcess(1);
        }
        QLineEdit* field = lockScreen->unlockPasswordField();
        field->setFocus(Qt::OtherFocusReason);
        field->setText(QString::fromUtf8(masterPassword));
        processUntilIdle();
        m_unlockGUIStartMs = threadCPUMilliseconds();
        m_unlockWallStartMs = wallMilliseconds();
        QTest::keyClick(field->window()->windowHandle(), Qt::Key_Return);
        const double deadline = wallMilliseconds() + 60'000;
        while (!model().session().isUnlocked() && wallMilliseconds() < deadline)
            waitForEvents();
        if (!model().session().isUnlocked()) {
            std::fprintf(stderr, "bench_StudioWindow: the vault did not open\n");
            endProcess(1);
        }
        processUntilIdle();
        // The studio is on the screen now: what the user waited for. The audit's report comes after.
        m_unlockPaintedWallMs = wallMilliseconds();
        waitForAuditAfter(seen);
        processUntilIdle();
        m_unlockGUIEndMs = threadCPUMilliseconds();
        m_unlockWallEndMs = wallMilliseconds();
    }

    // The last unlock's figures, from the Return key until the studio was painted and idle.
    struct UnlockFigures {
        double gui = 0;
        double wall = 0;
        // The key's derivation and the vault's decoding on the worker, wall time.
        double derive = 0;
        // The GUI thread's share after the derived key only.
        double guiAfterKey = 0;
        // Wall time from the key until the unlocked studio was painted: the user's wait.
        double wait = 0;
    };
    UnlockFigures lastUnlock() const
    {
        return {m_unlockGUIEndMs - m_unlockGUIStartMs, m_unlockWallEndMs - m_unlockWallStartMs, m_deriveMs.load(),
                m_unlockGUIEndMs - m_keyDerivedAtGUIms, m_unlockPaintedWallMs - m_unlockWallStartMs};
    }

    // Neither platform here runs a window manager: a closed sheet leaves no window active. On a desktop the window
    // manager gives the studio window the focus back at once, and the studio answers the activation (the active
    // window's look repainted, the focus widget restored) while the user waits for the sheet's outcome.
    void focusBackAfterSheet() const
    {
        if (QApplication::activeWindow() == nullptr && window().isVisible()) {
            window().activateWindow();
            processUntilIdle();
        }
    }

    // Unlocked on the list of all items, no editor open, as a user leaves the studio between tasks.
    void restoreForFlood()
    {
        model().editorSheet().setShowItemEditorSheet(false);
        processUntilIdle();
        if (!model().session().isUnlocked())
            unlock();
        model().items().setSearchQuery({});
        model().items().setDestination(KeloSidebarDestination::allItems());
        processUntilIdle();
    }

    // `count` copies of `link` reach the application as the bus delivers them: `linksPerBusCall` to a call, each
    // call an event of its own, with the user's next input queued right behind them.
    FloodFigures flood(const QString& link, int count)
    {
        FloodFigures figures;
        VornKeloAppDelegate* app = m_delegate;
        double answeredAt = -1;
        const double guiStart = threadCPUMilliseconds();
        const double start = wallMilliseconds();
        for (int sent = 0; sent < count;) {
            QStringList call;
            for (; sent < count && call.size() < linksPerBusCall; ++sent)
                call.push_back(link);
            QMetaObject::invokeMethod(app, [app, call] { app->openURLs(call); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(app, [&answeredAt] { answeredAt = wallMilliseconds(); }, Qt::QueuedConnection);
        const double deadline = start + 600'000;
        while (answeredAt < 0 && wallMilliseconds() < deadline)
            QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        processUntilIdle();
        model().persistenceCoordinator().waitForIdle();
        processUntilIdle();
        figures.idle = wallMilliseconds() - start;
        figures.gui = threadCPUMilliseconds() - guiStart;
        figures.answer = answeredAt - start;
        figures.complete = answeredAt >= 0;
        return figures;
    }

    // The process's resident memory with the window shown on the lock screen, before the first unlock.
    double startRSSmb() const { return m_startRSSmb; }

    void lock()
    {
        model().session().lockVault(std::nullopt);
        model().persistenceCoordinator().waitForIdle();
        processUntilIdle();
    }

    // Selects the `n`-th listed item, as a click would.
    void selectItem(int n)
    {
        const auto& listed = model().items().filteredItems();
        model().items().setSelectedItemID(listed[static_cast<std::size_t>(n) % listed.size()].id);
        processUntilIdle();
    }

    // The selected item edited as the user does it: the editor opened as the Edit button opens it, a note typed
    // key by key, and the sheet's Save button clicked. Timed from the click until the sheet is gone, the detail
    // pane repainted, the file written, the audit's report taken and the window idle.
    SaveFigures saveSelectedThroughSheet()
    {
        SaveFigures figures;
        const std::optional<VornUUID> selected = model().items().selectedItemID();
        const std::optional<VaultItem> stored = selected ? model().items().storedItem(*selected) : std::nullopt;
        MainKeloStudioView* root = rootView();
        if (!stored || root == nullptr)
            return figures;
        model().editorSheet().beginEditItem(*stored);
        processUntilIdle();
        QPointer<QDialog> sheet = root->itemEditorSheet();
        auto* notes = sheet.isNull() ? nullptr : sheet->findChild<QPlainTextEdit*>(QStringLiteral("editor.notes"));
        auto* save = sheet.isNull() ? nullptr : sheet->findChild<QPushButton*>(QStringLiteral("editor.save"));
        if (notes == nullptr || save == nullptr)
            return figures;
        notes->setFocus(Qt::OtherFocusReason);
        notes->moveCursor(QTextCursor::End);
        for (const QChar character : QString::fromUtf8(typedNote)) {
            sendKey(notes, keyOf(character), QString(character));
            processUntilIdle();
        }
        pauseIdle(beforeSaveClickMs);

        const std::int64_t savedBefore = model().persistenceCoordinator().totalSavedCount();
        const int seen = m_reports;
        PaintCounter detailPaints(detail());
        const FileReplacementWatch fileWatch(model().vaultFiles().activeVaultURL());
        BenchScreenRepaints* repaints = screenRepaints();
        if (repaints != nullptr)
            repaints->mark();
        const double guiStart = threadCPUMilliseconds();
        const double cpuStart = processCPUMilliseconds();
        const double wallStart = wallMilliseconds();
        click(save);
        figures.click = threadCPUMilliseconds() - guiStart;
        processUntilIdle();
        focusBackAfterSheet();
        waitForAuditAfter(seen);
        if (model().persistenceCoordinator().totalSavedCount() <= savedBefore)
            model().persistenceCoordinator().waitForIdle();
        processUntilIdle();
        figures.wall = wallMilliseconds() - wallStart;
        figures.gui = threadCPUMilliseconds() - guiStart;
        figures.cpu = processCPUMilliseconds() - cpuStart;
        figures.detailPaints = detailPaints.paints;
        figures.fileWall = fileWatch.replacedAtMs() - wallStart;
        const double repainted = repaints != nullptr ? lastRepaintWallMs() : -1;
        if (repainted >= wallStart) {
            figures.repaintWall = repainted - wallStart;
            figures.repaints = 1;
        }
        const bool replaced = fileWatch.replacedAtMs() >= wallStart && fileWatch.seenFromOutside();

        const std::optional<VaultItem> saved = model().items().storedItem(stored->id);
        figures.complete = sheet.isNull() && root->itemEditorSheet() == nullptr && figures.detailPaints > 0 &&
                           model().persistenceCoordinator().totalSavedCount() > savedBefore && m_reports > seen &&
                           replaced && saved && saved->notes == stored->notes + typedNote &&
                           (repaints == nullptr || figures.repaints == 1);
        return figures;
    }

    // What the X server draws on the screen, on the xcb platform; none on the offscreen one.
    BenchScreenRepaints* screenRepaints()
    {
        const char* display = std::getenv("DISPLAY");
        if (!m_repaints && QGuiApplication::platformName() == QLatin1String("xcb") && display != nullptr)
            m_repaints = std::make_unique<BenchScreenRepaints>(display);
        return m_repaints && m_repaints->ready() ? m_repaints.get() : nullptr;
    }

    // When the X server last drew since the mark, once it has handled every request this process's windows sent.
    double lastRepaintWallMs()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || m_repaints == nullptr)
            return -1;
        xcb_connection_t* connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return m_repaints->lastRepaintWallMs();
    }

private:
    fs::path m_folder;
    std::unique_ptr<QApplication> m_application;
    VornKeloAppDelegate* m_delegate = nullptr;
    int m_reports = 0;
    double m_keyDerivedAtGUIms = 0;
    std::atomic<double> m_deriveMs {0};
    double m_unlockGUIStartMs = 0;
    double m_unlockWallStartMs = 0;
    double m_unlockGUIEndMs = 0;
    double m_unlockWallEndMs = 0;
    double m_unlockPaintedWallMs = 0;
    double m_startRSSmb = 0;
    std::unique_ptr<BenchScreenRepaints> m_repaints;
};

StudioApp& studio()
{
    static StudioApp* const instance = new StudioApp();
    return *instance;
}

// This process as the application: unlocked with the 10,000-item vault, ten items edited and saved through the
// editor sheet, then locked and unlocked three times. It runs first, so the figure holds what a user's session of
// that length leaves, not what the other figures did. `locked_rss_mb` is the process locked once more: what a
// lock leaves of the sessions.
void BM_StudioResidentMemory(benchmark::State& state)
{
    // Made on first use: the window shown and the vault unlocked.
    StudioApp& app = studio();
    double locked = 0;
    for (auto _ : state) {
        for (int i = 0; i < savesBeforeMemory; ++i) {
            app.selectItem(i * 101);
            if (!app.saveSelectedThroughSheet().complete) {
                state.SkipWithError("a save through the editor sheet did not finish");
                return;
            }
        }
        for (int i = 0; i < lockCyclesBeforeMemory; ++i) {
            app.lock();
            app.unlock();
            app.selectItem(i * 37);
        }
        state.counters["app_rss_mb"] = statusMegabytes("VmRSS");
        state.counters["app_rss_anon_mb"] = statusMegabytes("RssAnon");
        state.counters["app_rss_file_mb"] = statusMegabytes("RssFile");
        app.lock();
        locked = statusMegabytes("VmRSS");
        app.unlock();
    }
    state.counters["start_rss_mb"] = app.startRSSmb();
    state.counters["locked_rss_mb"] = locked;
}
BENCHMARK(BM_StudioResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keys typed into the search field, each timed until the window is idle again with the list repainted. In a
// burst: the query typed key by key, then erased key by key, back to back with warm caches. After a pause: single
// keys, each after the application sat idle as between a user's actions. `keystroke_ms` is the worse of the two.
void BM_StudioKeystroke(benchmark::State& state)
{
    StudioApp& app = studio();
    VaultItemListView* list = app.list();
    if (list == nullptr) {
        state.SkipWithError("the studio shows no item list");
        return;
    }
    QLineEdit* search = list->searchField();
    search->setFocus(Qt::OtherFocusReason);
    PaintCounter painted(list->rowList()->viewport());
    StudioApp::processUntilIdle();
    const QString query = QString::fromUtf8(typedQuery);
    struct Keys {
        double gui = 0;
        double wall = 0;
        std::int64_t count = 0;
        std::int64_t repainted = 0;
    };
    Keys burst;
    Keys afterPause;
    const auto timeKey = [&](Keys& into, int key, const QString& text) {
        const int paintsBefore = painted.paints;
        const double guiStart = threadCPUMilliseconds();
        const double wallStart = wallMilliseconds();
        sendKey(search, key, text);
        StudioApp::processUntilIdle();
        into.wall += wallMilliseconds() - wallStart;
        into.gui += threadCPUMilliseconds() - guiStart;
        ++into.count;
        into.repainted += painted.paints > paintsBefore ? 1 : 0;
    };
    constexpr int pausedKeys = 3;
    for (auto _ : state) {
        for (const QChar character : query)
            timeKey(burst, keyOf(character), QString(character));
        for (qsizetype i = 0; i < query.size(); ++i)
            timeKey(burst, Qt::Key_Backspace, QString());
        for (int i = 0; i < pausedKeys; ++i) {
            StudioApp::pauseIdle(idlePauseMs);
            timeKey(afterPause, keyOf(query[i]), QString(query[i]));
        }
        for (int i = 0; i < pausedKeys; ++i) {
            StudioApp::pauseIdle(idlePauseMs);
            timeKey(afterPause, Qt::Key_Backspace, QString());
        }
    }
    if (burst.repainted != burst.count || afterPause.repainted != afterPause.count || !search->text().isEmpty()) {
        state.SkipWithError("a key left the list unpainted or the field not cleared");
        return;
    }
    state.SetItemsProcessed(burst.count + afterPause.count);
    const double burstMs = burst.gui / static_cast<double>(burst.count);
    const double afterPauseMs = afterPause.gui / static_cast<double>(afterPause.count);
    state.counters["keystroke_burst_ms"] = burstMs;
    state.counters["keystroke_after_pause_ms"] = afterPauseMs;
    state.counters["keystroke_ms"] = std::max(burstMs, afterPauseMs);
    state.counters["keystroke_burst_wall_ms"] = burst.wall / static_cast<double>(burst.count);
    state.counters["keystroke_after_pause_wall_ms"] = afterPause.wall / static_cast<double>(afterPause.count);
}
// Repeated, with the median shown: on a shared machine one run can land in another program's burst.
BENCHMARK(BM_StudioKeystroke)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// The selected item edited in the editor sheet and saved with its Save button: the GUI thread's work (the
// sheet's close and teardown, lists, detail pane, painting, taking the audit's report) and the whole process's
// CPU time from the click until the sheet is gone, the pane repainted, the file written, the audit has reported
// and the window is idle; and from the click until the X server last drew on the screen, what the user waits for.
void BM_StudioSave(benchmark::State& state)
{
    StudioApp& app = studio();
    SaveFigures total;
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.selectItem(next++ * 37);
        state.ResumeTiming();
        const SaveFigures figures = app.saveSelectedThroughSheet();
        if (!figures.complete) {
            state.SkipWithError("a save through the editor sheet did not finish");
            return;
        }
        total += figures;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["save_gui_ms"] = total.gui / n;
    state.counters["save_cpu_ms"] = total.cpu / n;
    state.counters["save_wall_ms"] = total.wall / n;
    state.counters["save_file_wall_ms"] = total.fileWall / n;
    if (total.repaints == state.iterations())
        state.counters["save_repaint_wall_ms"] = total.repaintWall / n;
    state.counters["save_click_gui_ms"] = total.click / n;
    state.counters["save_detail_paints"] = total.detailPaints / n;
}
BENCHMARK(BM_StudioSave)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

// Lock, then unlock from the lock screen: the GUI thread's time from Return in the password field to the studio
// painted with its list and the audit's report taken, the key's derivation on its worker beside it. These later
// unlocks find the studio's screens already made.
void BM_StudioUnlockAgain(benchmark::State& state)
{
    StudioApp& app = studio();
    StudioApp::UnlockFigures total;
    for (auto _ : state) {
        app.lock();
        StudioApp::pauseIdle(idlePauseMs);
        app.unlock();
        const StudioApp::UnlockFigures figures = app.lastUnlock();
        total.gui += figures.gui;
        total.wall += figures.wall;
        total.derive += figures.derive;
        total.guiAfterKey += figures.guiAfterKey;
        if (app.list() == nullptr || !app.list()->isVisible()) {
            state.SkipWithError("the unlocked studio shows no list");
            return;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["unlock_again_gui_ms"] = total.gui / n;
    // From Return, the key derivation included.
    state.counters["unlock_again_wall_ms"] = total.wall / n;
    state.counters["unlock_again_derive_ms"] = total.derive / n;
    state.counters["unlock_again_gui_after_key_ms"] = total.guiAfterKey / n;
}
BENCHMARK(BM_StudioUnlockAgain)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// Runs the benchmark `name` of this program in a process of its own, with `reportVariable` naming the file
// `report` it writes its figures to; whether it ended well.
bool runSampleProcess(const char* name, const char* reportVariable, const fs::path& report)
{
    std::error_code ignored;
    fs::remove(report, ignored);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        if (!text.starts_with(firstUnlockReportVariable) && !text.starts_with(unlockMemoryReportVariable))
            environment.emplace_back(*variable);
    }
    environment.push_back(std::string(reportVariable) + "=" + report.string());
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = std::string("--benchmark_filter=^") + name + "/";
    std::string format = "--benchmark_format=json";
    std::vector<char*> arguments {program.data(), filter.data(), format.data(), nullptr};
    std::vector<char*> variables;
    for (std::string& variable : environment)
        variables.push_back(variable.data());
    variables.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = -1;
    const bool ran = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), variables.data()) == 0 &&
                     ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ran;
}

// One first unlock, in a process of its own (started by BM_StudioFirstUnlock): the application started on the
// lock screen and left idle, then the master password entered. Its figures go to the file the parent named.
void BM_StudioFirstUnlockSample(benchmark::State& state)
{
    const char* report = std::getenv(firstUnlockReportVariable);
    StudioApp::UnlockFigures figures;
    for (auto _ : state) {
        // Never torn down, as in the main process.
        StudioApp& app = *new StudioApp(false);
        StudioApp::pauseIdle(idlePauseMs);
        app.unlock();
        figures = app.lastUnlock();
        if (app.list() == nullptr || !app.list()->isVisible() || app.detail() == nullptr) {
            state.SkipWithError("the unlocked studio shows no list");
            return;
        }
    }
    {
        std::ofstream out(report);
        out << figures.gui << ' ' << figures.wall << ' ' << figures.derive << ' ' << figures.guiAfterKey << ' '
            << figures.wait << '\n';
    }
    // The application is left as it is: tearing it down is no part of the figure.
    endProcess(0);
}

// The first unlock after start, which builds the unlocked studio: each sample a fresh process of this program,
// the median shown. The GUI thread's time from Return in the lock screen's password field to the studio built,
// shown and painted with its list and the audit's report taken; the key's derivation on its worker beside it.
void BM_StudioFirstUnlock(benchmark::State& state)
{
    std::vector<double> gui;
    std::vector<double> wall;
    std::vector<double> derive;
    std::vector<double> guiAfterKey;
    std::vector<double> wait;
    const fs::path report = fs::temp_directory_path() / ("vornkelo-first-unlock-" + std::to_string(::getpid()));
    for (auto _ : state) {
        for (int sample = 0; sample < firstUnlockSamples; ++sample) {
            const bool ran = runSampleProcess("BM_StudioFirstUnlockSample", firstUnlockReportVariable, report);
            StudioApp::UnlockFigures got;
            std::ifstream figures(report);
            if (!ran || !(figures >> got.gui >> got.wall >> got.derive >> got.guiAfterKey >> got.wait)) {
                state.SkipWithError("a first-unlock sample did not finish");
                return;
            }
            gui.push_back(got.gui);
            wall.push_back(got.wall);
            derive.push_back(got.derive);
            guiAfterKey.push_back(got.guiAfterKey);
            wait.push_back(got.wait);
        }
    }
    std::error_code ignored;
    fs::remove(report, ignored);
    state.counters["unlock_gui_ms"] = median(gui);
    // From Return, the key derivation included.
    state.counters["unlock_wall_ms"] = median(wall);
    state.counters["unlock_derive_ms"] = median(derive);
    state.counters["unlock_gui_after_key_ms"] = median(guiAfterKey);
    // Beside the GUI thread's time: how long the user waits from Return until the studio is painted.
    state.counters["unlock_wait_ms"] = median(wait);
    state.counters["unlock_gui_max_ms"] = *std::max_element(gui.begin(), gui.end());
}
BENCHMARK(BM_StudioFirstUnlock)->Unit(benchmark::kMillisecond)->Iterations(1);

// The memory of two unlocks of the 100,000-item vault, in a process of its own (started by BM_StudioUnlockMemory):
// the application started on the lock screen, unlocked, locked and unlocked again, each time left idle until the
// audit has reported. Its figures go to the file the parent named.
void BM_StudioUnlockMemorySample(benchmark::State& state)
{
    const char* report = std::getenv(unlockMemoryReportVariable);
    double first = 0;
    double again = 0;
    for (auto _ : state) {
        // Never torn down, as in the main process.
        StudioApp& app = *new StudioApp(false, largeItemCount);
        StudioApp::pauseIdle(idlePauseMs);
        app.unlock();
        StudioApp::pauseIdle(idlePauseMs);
        first = statusMegabytes("VmRSS");
        app.lock();
        StudioApp::pauseIdle(idlePauseMs);
        app.unlock();
        StudioApp::pauseIdle(idlePauseMs);
        again = statusMegabytes("VmRSS");
        if (app.list() == nullptr || !app.list()->isVisible()) {
            state.SkipWithError("the unlocked studio shows no list");
            return;
        }
    }
    {
        std::ofstream out(report);
        out << first << ' ' << again << '\n';
    }
    endProcess(0);
}

// The process's resident memory once the 100,000-item vault is unlocked and its audit has reported, and after a
// lock and a second unlock: a session that ends must leave nothing the next one adds to. Each sample a fresh
// process of this program, the median shown.
void BM_StudioUnlockMemory(benchmark::State& state)
{
    constexpr int samples = 3;
    std::vector<double> first;
    std::vector<double> again;
    std::vector<double> growth;
    const fs::path report = fs::temp_directory_path() / ("vornkelo-unlock-memory-" + std::to_string(::getpid()));
    for (auto _ : state) {
        for (int sample = 0; sample < samples; ++sample) {
            const bool ran = runSampleProcess("BM_StudioUnlockMemorySample", unlockMemoryReportVariable, report);
            double firstMB = 0;
            double againMB = 0;
            std::ifstream figures(report);
            if (!ran || !(figures >> firstMB >> againMB)) {
                state.SkipWithError("an unlock-memory sample did not finish");
                return;
            }
            first.push_back(firstMB);
            again.push_back(againMB);
            growth.push_back(againMB - firstMB);
        }
    }
    std::error_code ignored;
    fs::remove(report, ignored);
    state.counters["unlock_100k_rss_mb"] = median(first);
    state.counters["unlock_again_100k_rss_mb"] = median(again);
    // The second unlock's memory over the first's; at most zero.
    state.counters["unlock_again_100k_growth_mb"] = median(growth);
    state.counters["unlock_again_100k_growth_max_mb"] = *std::max_element(growth.begin(), growth.end());
}
BENCHMARK(BM_StudioUnlockMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// 2,000 links of one kind from outside, as a script or another program may send them, the vault unlocked with its
// 10,000 items. `link_flood_answer_ms` runs from the first bus call until the input queued behind the flood is
// handled; `link_flood_idle_ms` until the window is idle again, with the work the links left behind done.
void BM_StudioLinkFlood(benchmark::State& state, const QString& link)
{
    StudioApp& app = studio();
    FloodFigures figures;
    for (auto _ : state) {
        state.PauseTiming();
        app.restoreForFlood();
        state.ResumeTiming();
        figures = app.flood(link, floodLinks);
    }
    if (!figures.complete) {
        state.SkipWithError("the window did not answer within ten minutes");
        return;
    }
    state.counters["link_flood_answer_ms"] = figures.answer;
    state.counters["link_flood_idle_ms"] = figures.idle;
    state.counters["link_flood_gui_ms"] = figures.gui;
    state.counters["links"] = floodLinks;
}

[[maybe_unused]] const bool linkFloodsRegistered = [] {
    const struct {
        const char* name;
        const char* link;
    } kinds[] = {
        {"lock", "vornkelo://lock"},
        {"unlock", "vornkelo://unlock"},
        {"generator", "vornkelo://generator"},
        {"didezoriro", "vornkelo://didezoriro"},
        {"ssh", "vornkelo://ssh"},
        {"search", "vornkelo://search?q=cloudflare"},
        {"totp", "vornkelo://totp?id=cloudflare"},
        {"new", "vornkelo://new?kind=login"},
        // The vault file that is open: a switch to it locks and reopens the lock screen.
        {"vault_file", nullptr},
    };
    for (const auto& kind : kinds) {
        benchmark::RegisterBenchmark((std::string("BM_StudioLinkFlood/") + kind.name).c_str(),
                                     [link = kind.link](benchmark::State& state) {
                                         const QString url =
                                             link != nullptr
                                                 ? QString::fromUtf8(link)
                                                 : QUrl::fromLocalFile(QString::fromStdString(
                                                       studio().model().vaultFiles().activeVaultURL().string()))
                                                       .toString();
                                         BM_StudioLinkFlood(state, url);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

// Only in a sample's own process.
[[maybe_unused]] const bool samplesRegistered = [] {
    if (std::getenv(firstUnlockReportVariable) != nullptr)
        benchmark::RegisterBenchmark("BM_StudioFirstUnlockSample", BM_StudioFirstUnlockSample)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    if (std::getenv(unlockMemoryReportVariable) != nullptr)
        benchmark::RegisterBenchmark("BM_StudioUnlockMemorySample", BM_StudioUnlockMemorySample)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    endProcess(0);
}
