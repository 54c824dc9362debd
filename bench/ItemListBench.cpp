#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>

// The view model first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "BenchClocks.h"
#include "BenchSources.h"
#include "BenchVaultItems.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"
#include "kelo/core/services/KeloSettingsStore.h"
#include "kelo/core/services/VaultStore.h"

// The item list of a 10,000-item vault: the view model filtering and re-sorting its derived list on every
// keystroke of a search (alone, and with the list column following it), and the rows on screen being laid out and
// drawn after the list changed. Then the studio's other whole-vault moments on the same vault: saving one edited
// item, the work after an unlock's key derivation, and the audit that follows it. These time the view model with no
// window attached (counters named model_…); bench_StudioWindow times the same moments in the shown window.
namespace {

namespace fs = std::filesystem;

using BenchVaultItems::itemCount;
constexpr const char* typedQuery = "cloudflare prod";
constexpr const char* masterPassword = "bench master password";

using BenchClocks::processCPUMilliseconds;
using BenchClocks::threadCPUMilliseconds;
using BenchClocks::wallMilliseconds;

QApplication& benchApplication()
{
    static int argc = 1;
    static char name[] = "bench_ItemList";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// One unlocked view model over 10,000 items, made once per process in a temporary folder removed at exit.
class BenchStudio {
public:
    BenchStudio()
    {
        benchApplication();
        char pattern[] = "/tmp/vornkelo-itemlist-bench-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        KeloStudioPorts ports;
        ports.telemetryBus = std::make_shared<VornSuiteTelemetryBus>(m_folder / "telemetry");
        ports.clock = std::shared_ptr<const VornClock>(&BenchSources::clock(), [](const VornClock*) {});
        ports.random = std::shared_ptr<VornRandomSource>(&BenchSources::random(), [](VornRandomSource*) {});
        ports.logger = std::make_shared<VornAppLogger>("VornKelo", m_folder / "logs", 1 << 20, 1,
                                                       BenchSources::clock());
        ports.homeDirectory = m_folder;
        auto store = std::make_shared<VaultStore>(m_folder / "vaults", VaultCryptoEngine::minimumKDFRounds,
                                                  VaultStore::defaultMaxBackups,
                                                  VaultStore::Ports {BenchSources::clock(), BenchSources::random()});
        auto settings = std::make_shared<KeloSettingsStore>(m_folder / "settings", KeloSettingsStore::WarningSink {},
                                                            BenchSources::clock());
        model = std::make_unique<KeloStudioViewModel>(store, settings, ports);
        QObject::connect(&model.get()->tools(), &KeloStudioTools::didezoriroReportChanged, [this]() { ++reportsSeen; });
        model->session().createNewVault("bench", masterPassword, false, std::nullopt);
        while (!model->session().isUnlocked() && !model->session().lockErrorMessage()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        VaultDocument document = model->items().document();
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        for (int i = 0; i < itemCount; ++i) {
            document.items.push_back(BenchVaultItems::item(i, now));
        }
        model->items().setDocument(std::move(document));
        model->items().recomputeAllCaches();
        // On disk too, for the unlock benchmark.
        const int seen = reportsSeen;
        model->session().persistVault(false);
        model->persistenceCoordinator().waitForIdle();
        waitForAuditAfter(seen);
    }

    // Returns once a report newer than the `seen`-th has been published.
    void waitForAuditAfter(int seen)
    {
        while (reportsSeen <= seen) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    ~BenchStudio()
    {
        model->persistenceCoordinator().waitForIdle();
        model.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::unique_ptr<KeloStudioViewModel> model;
    int reportsSeen = 0;

private:
    fs::path m_folder;
};

BenchStudio& studio()
{
    static BenchStudio instance;
    return instance;
}

// Types the query one character at a time, as the search field writes it, then clears it.
void typeQuery(KeloStudioViewModel& model)
{
    const std::string query = typedQuery;
    for (std::size_t length = 1; length <= query.size(); ++length) {
        model.items().setSearchQuery(query.substr(0, length));
    }
    model.items().setSearchQuery(std::string());
}

void BM_FilterOnEachKeystroke(benchmark::State& state)
{
    KeloStudioViewModel& model = *studio().model;
    model.items().setSortMode(static_cast<KeloSortMode>(state.range(0)));
    const auto keystrokes = static_cast<std::int64_t>(std::string(typedQuery).size()) + 1;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpuStart = threadCPUMilliseconds();
        const double wallStart = wallMilliseconds();
        typeQuery(model);
        wall += wallMilliseconds() - wallStart;
        cpu += threadCPUMilliseconds() - cpuStart;
        benchmark::DoNotOptimize(model.items().filteredItems().size());
    }
    state.SetItemsProcessed(state.iterations() * keystrokes);
    const auto typed = static_cast<double>(state.iterations() * keystrokes);
    // GUI-thread time per keystroke; the wall time also holds waits for a busy machine's cores.
    state.counters["model_keystroke_ms"] = cpu / typed;
    state.counters["model_keystroke_wall_ms"] = wall / typed;
    state.SetLabel("items per second = keystrokes");
}
BENCHMARK(BM_FilterOnEachKeystroke)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FilterOnEachKeystrokeWithListShown(benchmark::State& state)
{
    KeloStudioViewModel& model = *studio().model;
    model.items().setSortMode(KeloSortMode::updatedNewest);
    VaultItemListView list(model.context(), model.items(), model.editorSheet(), model.settingsAndLinks());
    list.resize(335, 800);
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        typeQuery(model);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * (static_cast<std::int64_t>(std::string(typedQuery).size()) + 1));
}
BENCHMARK(BM_FilterOnEachKeystrokeWithListShown)->Unit(benchmark::kMillisecond);

void BM_ResortAllItems(benchmark::State& state)
{
    KeloStudioViewModel& model = *studio().model;
    model.items().setSearchQuery(std::string());
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % 3;
        model.items().setSortMode(static_cast<KeloSortMode>(next));
        benchmark::DoNotOptimize(model.items().filteredItems().front().id);
    }
}
BENCHMARK(BM_ResortAllItems)->Unit(benchmark::kMillisecond);

// The rows on screen after a change of the list: the model follows the new list, and the rows that fill an
// 800-point column are measured and drawn by the list's own delegate (the rest are never touched).
void BM_BuildVisibleRows(benchmark::State& state)
{
    KeloStudioViewModel& model = *studio().model;
    model.items().setSearchQuery(std::string());
    model.items().setSortMode(KeloSortMode::updatedNewest);
    VaultItemListView list(model.context(), model.items(), model.editorSheet(), model.settingsAndLinks());
    list.resize(335, 800);
    QAbstractItemDelegate* delegate = list.rowList()->itemDelegate();
    constexpr int columnWidth = 315;
    constexpr int columnHeight = 800;
    QImage canvas(columnWidth, columnHeight, QImage::Format_ARGB32_Premultiplied);
    int rows = 0;
    const bool afterChange = state.range(0) != 0;
    for (auto _ : state) {
        if (afterChange) {
            model.items().recomputeFilteredItems();
        }
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, columnWidth, 0);
        rows = 0;
        for (int row = 0; option.rect.top() < columnHeight && row < list.model().rowCount(); ++row) {
            const QModelIndex index = list.model().index(row, 0);
            option.rect.setHeight(delegate->sizeHint(option, index).height());
            delegate->paint(&painter, option, index);
            option.rect.translate(0, option.rect.height() + 6);
            ++rows;
        }
    }
    state.counters["rows on screen"] = rows;
}
// Argument 0: the rows drawn again (a tick of the live codes, a hover); 1: after the list was recomputed.
BENCHMARK(BM_BuildVisibleRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One edited item saved as the editor sheet saves it: the view model's own work on the GUI thread (derived lists,
// hand-over to the save worker, starting the audit, taking the audit's report), and all the process's CPU time
// until the file is written and the audit has reported.
void BM_SaveOneEditedItem(benchmark::State& state)
{
    BenchStudio& bench = studio();
    KeloStudioViewModel& model = *bench.model;
    model.items().setSearchQuery(std::string());
    model.items().setSortMode(KeloSortMode::updatedNewest);
    double gui = 0;
    double cpu = 0;
    double call = 0;
    int next = 0;
    for (auto _ : state) {
        const VaultItem edited =
            BenchVaultItems::edited(model.items().document().items[static_cast<std::size_t>(next++ * 37 % itemCount)]);
        const int seen = bench.reportsSeen;
        const double guiStart = threadCPUMilliseconds();
        const double cpuStart = processCPUMilliseconds();
        const double callStart = wallMilliseconds();
        model.items().upsertItem(edited);
        call += wallMilliseconds() - callStart;
        model.persistenceCoordinator().waitForIdle();
        bench.waitForAuditAfter(seen);
        gui += threadCPUMilliseconds() - guiStart;
        cpu += processCPUMilliseconds() - cpuStart;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["model_save_gui_ms"] = gui / n;
    state.counters["model_save_cpu_ms"] = cpu / n;
    state.counters["model_save_call_wall_ms"] = call / n;
}
BENCHMARK(BM_SaveOneEditedItem)->Unit(benchmark::kMillisecond)->Iterations(20);

// An unlock after the key derivation and decoding: the view model taking the opened document on the GUI thread.
// The audit that follows runs on a worker and is measured on its own below.
void BM_UnlockAfterKeyDerivation(benchmark::State& state)
{
    BenchStudio& bench = studio();
    KeloStudioViewModel& model = *bench.model;
    double gui = 0;
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.session().lockVault(std::nullopt);
        VaultCryptoEngine::DocumentOpenResult opened =
            model.vaultStore().loadVaultWithSessionKey(model.vaultFiles().activeVaultURL(), masterPassword);
        const int seen = bench.reportsSeen;
        state.ResumeTiming();
        const double guiStart = threadCPUMilliseconds();
        const double wallStart = wallMilliseconds();
        model.session().finishUnlock(std::move(opened.document), opened.sessionKey);
        wall += wallMilliseconds() - wallStart;
        gui += threadCPUMilliseconds() - guiStart;
        state.PauseTiming();
        bench.waitForAuditAfter(seen);
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["model_unlock_gui_ms"] = gui / n;
    // The whole benchmark process with the vault unlocked and audited (Qt, the bench's own data included).
    state.counters["model_bench_rss_mb"] = BenchClocks::statusMegabytes("VmRSS");
    state.counters["model_unlock_gui_wall_ms"] = wall / n;
}
BENCHMARK(BM_UnlockAfterKeyDerivation)->Unit(benchmark::kMillisecond)->Iterations(5);

// The audit an unlock starts, over the whole vault as it is after the unlock, in CPU time.
void BM_AuditAfterUnlock(benchmark::State& state)
{
    KeloStudioViewModel& model = *studio().model;
    double cpu = 0;
    for (auto _ : state) {
        const double start = threadCPUMilliseconds();
        VaultDidezoriroAuditor::Session session;
        VaultDidezoriroReport report = session.audit(model.items().document(), {}, model.clock().now(), 180, {},
                                                     BenchSources::random());
        cpu += threadCPUMilliseconds() - start;
        benchmark::DoNotOptimize(report.healthScore);
    }
    state.counters["unlock_audit_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AuditAfterUnlock)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
