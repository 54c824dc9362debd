#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>

// The view model first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "BenchClocks.h"
#include "BenchSources.h"
#include "BenchVaultItems.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/app/KeloStudioWindowController.h"
#include "kelo/app/app/KeloSystemEvents.h"
#include "kelo/app/app/VornKeloAppDelegate.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"

// The application as the user meets it, in this process: the delegate with its desktop environment, the studio
// window with sidebar, list and detail pane shown on the offscreen platform at 1280×820, over a 10,000-item vault
// in a temporary home. Every figure runs from the user's action until the window is idle again (events processed,
// workers' results taken, the window painted); the GUI thread's share is its own CPU time.
namespace {

namespace fs = std::filesystem;

using BenchVaultItems::itemCount;
constexpr const char* masterPassword = "bench master password";
constexpr const char* typedQuery = "cloudflare prod";
constexpr int windowWidth = 1280;
constexpr int windowHeight = 820;
constexpr int savesBeforeMemory = 10;
constexpr int lockCyclesBeforeMemory = 3;

using BenchClocks::processCPUMilliseconds;
using BenchClocks::statusMegabytes;
using BenchClocks::threadCPUMilliseconds;
using BenchClocks::wallMilliseconds;

// Counts the paints of one widget, so a figure can say the list was really drawn.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Writes the vault from a child process, so the items built for it never count in this process's memory.
void writeVault()
{
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 1;
        try {
            VaultDocument document;
            document.vaultName = "bench";
            const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
            document.createdAt = now;
            for (int i = 0; i < itemCount; ++i)
                document.items.push_back(BenchVaultItems::item(i, now));
            VaultStore store(std::nullopt, VornKeloAppDelegate::kdfRounds, VornKeloAppDelegate::maxBackups,
                             VaultStore::Ports {BenchSources::clock(), BenchSources::random()});
            (void)store.createAndSaveVault(document, masterPassword);
            status = 0;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench_StudioWindow: writing the vault failed: %s\n", error.what());
        }
        ::_exit(status);
    }
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_StudioWindow: no vault to open\n");
        std::exit(1);
    }
}

class StudioApp {
public:
    StudioApp()
    {
        char pattern[] = "/tmp/vornkelo-studio-bench-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        // The application is never torn down: at exit, Qt's own globals may already be gone. Its folder is.
        static fs::path removedAtExit;
        removedAtExit = m_folder;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(removedAtExit, ignored);
        });
        // The run touches nothing of the user's: its own home, and no session bus (keyring, suite signals).
        ::setenv("HOME", m_folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_folder / "cache").c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (m_folder / "no-bus").string()).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("VORNKELO_MASTER_PASSWORD");
        writeVault();

        static int argc = 1;
        static char name[] = "bench_StudioWindow";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setQuitOnLastWindowClosed(false);

        VornKeloAppEnvironment environment = VornKeloAppEnvironment::desktop();
        // The store's own reader; once it has derived the key and decoded the vault, the GUI thread's clock is
        // read by the first event after it, so an unlock is timed from the derived key on.
        environment.studioPorts.openVault = [this](const VaultStore& store, const fs::path& vault,
                                                   std::string_view password) {
            VaultCryptoEngine::DocumentOpenResult opened = store.loadVaultWithSessionKey(vault, password);
            QMetaObject::invokeMethod(
                m_application.get(), [this] { m_keyDerivedAtGUIms = threadCPUMilliseconds(); }, Qt::QueuedConnection);
            return opened;
        };
        m_delegate = std::make_unique<VornKeloAppDelegate>(std::move(environment));
        m_delegate->applicationDidFinishLaunching();
        m_delegate->openStudioWindow();
        window().resize(windowWidth, windowHeight);
        QObject::connect(&model().tools(), &KeloStudioTools::didezoriroReportChanged, [this] { ++m_reports; });
        processUntilIdle();
        m_startRSSmb = statusMegabytes("VmRSS");
        unlock();
    }


    KeloStudioViewModel& model() const { return m_delegate->viewModel(); }
    QMainWindow& window() const { return *m_delegate->studioWindowController()->window(); }
    // The column has no meta-object of its own, so it is found by type among the window's widgets.
    VaultItemListView* list() const
    {
        for (QWidget* widget : window().findChildren<QWidget*>()) {
            if (auto* list = dynamic_cast<VaultItemListView*>(widget))
                return list;
        }
        return nullptr;
    }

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

    // Waits (without spending this thread's time) for the audit report newer than the `seen`-th.
    void waitForAuditAfter(int seen) const
    {
        const double deadline = wallMilliseconds() + 60'000;
        while (m_reports <= seen && wallMilliseconds() < deadline)
            waitForEvents();
    }

    // From the master password entered to the studio painted with its list and the audit's report shown.
    void unlock()
    {
        const int seen = m_reports;
        model().session().unlockVault(masterPassword);
        const double deadline = wallMilliseconds() + 60'000;
        while (!model().session().isUnlocked() && wallMilliseconds() < deadline)
            waitForEvents();
        if (!model().session().isUnlocked()) {
            std::fprintf(stderr, "bench_StudioWindow: the vault did not open\n");
            std::exit(1);
        }
        processUntilIdle();
        waitForAuditAfter(seen);
        processUntilIdle();
    }

    // The process's resident memory with the window shown on the lock screen, before the first unlock.
    double startRSSmb() const { return m_startRSSmb; }

    // The GUI thread's CPU clock when the last unlock's key had been derived.
    double keyDerivedAtGUIms() const { return m_keyDerivedAtGUIms; }

    void lock()
    {
        model().session().lockVault(std::nullopt);
        model().persistenceCoordinator().waitForIdle();
        processUntilIdle();
    }

    // Selects the `n`-th listed item, as a click would, and saves it edited, as the editor sheet does.
    void selectItem(int n)
    {
        const auto& listed = model().items().filteredItems();
        model().items().setSelectedItemID(listed[static_cast<std::size_t>(n) % listed.size()].id);
        processUntilIdle();
    }
    void saveSelectedEdited()
    {
        const VaultItem edited = BenchVaultItems::edited(*model().items().selectedItem());
        const int seen = m_reports;
        model().items().upsertItem(edited);
        model().persistenceCoordinator().waitForIdle();
        waitForAuditAfter(seen);
        processUntilIdle();
    }

private:
    fs::path m_folder;
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<VornKeloAppDelegate> m_delegate;
    int m_reports = 0;
    double m_keyDerivedAtGUIms = 0;
    double m_startRSSmb = 0;
};

StudioApp& studio()
{
    static StudioApp* const instance = new StudioApp();
    return *instance;
}

void sendKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// This process as the application: unlocked with the 10,000-item vault, ten edited items saved, then locked and
// unlocked three times. It runs first, so the figure holds what a user's session of that length leaves, not what
// the other figures did. `locked_rss_mb` is the process locked once more: what a lock leaves of the sessions.
void BM_StudioResidentMemory(benchmark::State& state)
{
    // Made on first use: the window shown and the vault unlocked.
    StudioApp& app = studio();
    double locked = 0;
    for (auto _ : state) {
        for (int i = 0; i < savesBeforeMemory; ++i) {
            app.selectItem(i * 101);
            app.saveSelectedEdited();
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

// Types the query into the search field one key at a time, then erases it key by key; each key is timed until
// the window is idle again with the list repainted.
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
    PaintCounter painted;
    list->rowList()->viewport()->installEventFilter(&painted);
    StudioApp::processUntilIdle();
    const QString query = QString::fromUtf8(typedQuery);
    double gui = 0;
    double wall = 0;
    std::int64_t keys = 0;
    std::int64_t repainted = 0;
    const auto timeKey = [&](int key, const QString& text) {
        const int paintsBefore = painted.paints;
        const double guiStart = threadCPUMilliseconds();
        const double wallStart = wallMilliseconds();
        sendKey(search, key, text);
        StudioApp::processUntilIdle();
        wall += wallMilliseconds() - wallStart;
        gui += threadCPUMilliseconds() - guiStart;
        ++keys;
        repainted += painted.paints > paintsBefore ? 1 : 0;
    };
    for (auto _ : state) {
        for (const QChar character : query)
            timeKey(character == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A + (character.unicode() - 'a'),
                    QString(character));
        for (qsizetype i = 0; i < query.size(); ++i)
            timeKey(Qt::Key_Backspace, QString());
    }
    list->rowList()->viewport()->removeEventFilter(&painted);
    if (repainted != keys || !search->text().isEmpty()) {
        state.SkipWithError("a key left the list unpainted or the field not cleared");
        return;
    }
    state.SetItemsProcessed(keys);
    state.counters["keystroke_ms"] = gui / static_cast<double>(keys);
    state.counters["keystroke_wall_ms"] = wall / static_cast<double>(keys);
}
// Repeated, with the median shown: on a shared machine one run can land in another program's burst.
BENCHMARK(BM_StudioKeystroke)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// The selected item edited and saved: the GUI thread's work (lists, detail pane, painting, taking the audit's
// report) and the whole process's CPU time until the file is written, the audit has reported and the window is
// idle.
void BM_StudioSave(benchmark::State& state)
{
    StudioApp& app = studio();
    double gui = 0;
    double cpu = 0;
    double wall = 0;
    int next = 0;
    for (auto _ : state) {
        app.selectItem(next++ * 37);
        const double guiStart = threadCPUMilliseconds();
        const double cpuStart = processCPUMilliseconds();
        const double wallStart = wallMilliseconds();
        app.saveSelectedEdited();
        wall += wallMilliseconds() - wallStart;
        gui += threadCPUMilliseconds() - guiStart;
        cpu += processCPUMilliseconds() - cpuStart;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["save_gui_ms"] = gui / n;
    state.counters["save_cpu_ms"] = cpu / n;
    state.counters["save_wall_ms"] = wall / n;
}
BENCHMARK(BM_StudioSave)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

// Lock, then unlock with the master password: the GUI thread's time from the key derivation's result to the
// studio painted with its list and the audit's report taken (the derivation itself runs on a worker, and what the
// lock screen draws meanwhile is not counted).
void BM_StudioUnlock(benchmark::State& state)
{
    StudioApp& app = studio();
    double gui = 0;
    double wall = 0;
    for (auto _ : state) {
        app.lock();
        const double wallStart = wallMilliseconds();
        app.unlock();
        wall += wallMilliseconds() - wallStart;
        gui += threadCPUMilliseconds() - app.keyDerivedAtGUIms();
        if (app.list() == nullptr || !app.list()->isVisible()) {
            state.SkipWithError("the unlocked studio shows no list");
            return;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["unlock_gui_ms"] = gui / n;
    // Includes the key derivation on the worker.
    state.counters["unlock_wall_ms"] = wall / n;
}
BENCHMARK(BM_StudioUnlock)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);


} // namespace
