// The view model first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <benchmark/benchmark.h>

#include "BenchClocks.h"
#include "BenchSources.h"
#include "BenchVaultItems.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/KeloSettingsStore.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/logging/VornAppLogger.h"

// What the user waits for when another program saved the vault just before they save an item in the editor: the
// studio's save is refused and their change is merged onto the file as the other program left it. Beside it, in
// the same run and through the same view model, what they wait for on a plain save and a plain read (an unlock),
// so the merge is weighed against one read and one save as the user meets them.
//
// Every figure runs from the user's action as the program performs it (the editor's upsert, the unlock, on the
// GUI thread) to the moment the session shows the outcome, through the view model's own workers, timers and
// event loop, and real files:
// - `refused_save_merged_ms`: from the upsert to the merged document being the session's, when the merge's toast
//   is raised.
// - `save_ms`: from the upsert to the save having reached the disk and been taken in (nothing held unsaved).
// - `read_ms`: from the unlock to the session's document being shown.
// Each is the median of the warm repeats; `*_first_ms` is the first of its kind in the process (the first read
// is the session's own first unlock). `refused_save_merged_over_read_and_save` weighs the medians, and stays at
// most 1.5 while the user waits about one read and one save. For the median sample, `*_gui_cpu_ms` is the GUI
// thread's processor time (what the window cannot answer meanwhile) and `*_cpu_ms` the whole process's, steadier
// than wall time on a busy machine. The key rounds are the minimum, so a read is the file's work, not the key
// derivation a merge never repeats.

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void ensureApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "bench_RefusedSaveMerge";
        static char* argv[] = {name, nullptr};
        // Kept for the program: the view model's queued calls need it until the process ends.
        static QCoreApplication* application = new QCoreApplication(argc, argv);
        (void)application;
    }
}

// Whether `done` came to hold within the limit, events running meanwhile as in the program.
bool processUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120))
{
    const auto deadline = Clock::now() + limit;
    // Sleeps until an event arrives; the overload with a time limit would poll and keep this thread busy. The
    // timer wakes it to look at the deadline.
    QTimer wake;
    wake.start(100);
    while (!done() && Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// One timed wait: wall time from the action to the moment the outcome was seen, and the GUI thread's and the
// process's processor time until then.
struct Sample {
    double wallMs = 0;
    double guiCpuMs = 0;
    double cpuMs = 0;
};

// The first sample, and the median of the later ones (of all when there is only one).
struct Figures {
    std::vector<Sample> samples;

    [[nodiscard]] double first() const { return samples.empty() ? 0 : samples.front().wallMs; }
    [[nodiscard]] Sample median() const
    {
        std::vector<Sample> warm(samples.size() > 1 ? samples.begin() + 1 : samples.begin(), samples.end());
        if (warm.empty()) {
            return {};
        }
        std::sort(warm.begin(), warm.end(), [](const Sample& a, const Sample& b) { return a.wallMs < b.wallMs; });
        return warm[warm.size() / 2];
    }
};

// The moment an outcome was shown, as the screens hear of it, with the processor times then.
struct Seen {
    Clock::time_point at;
    double guiCpuMs = 0;
    double cpuMs = 0;

    static Seen now()
    {
        return Seen{Clock::now(), BenchClocks::threadCPUMilliseconds(), BenchClocks::processCPUMilliseconds()};
    }
};

// Times `act` until `seen` holds a moment; `seen` is set by the caller's signal handlers. None when the outcome
// never came or `failed` said so.
std::optional<Sample> timed(const std::function<void()>& act, std::optional<Seen>& seen,
                            const std::function<bool()>& failed)
{
    seen.reset();
    const Seen start = Seen::now();
    act();
    if (!processUntil([&] { return seen.has_value() || failed(); }) || !seen) {
        return std::nullopt;
    }
    return Sample{std::chrono::duration<double, std::milli>(seen->at - start.at).count(),
                  seen->guiCpuMs - start.guiCpuMs, seen->cpuMs - start.cpuMs};
}

} // namespace

static void BM_RefusedSaveMergedIntoTheSession(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    // The first of each, then the warm repeats.
    const std::size_t rounds = count >= 100'000 ? 7 : 9;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    char pattern[] = "/tmp/vornkelo-refused-save-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    // The run touches nothing of the user's.
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    ensureApplication();
    const fs::path vaults = folder / "vaults";
    VaultStore::ensurePrivateDirectory(vaults);
    auto store = std::make_shared<VaultStore>(vaults, VaultCryptoEngine::minimumKDFRounds, 10,
                                              VaultStore::Ports{BenchSources::clock(), BenchSources::random()});
    // Another program on the same file: its own store, so it knows nothing of what the session read or wrote.
    const VaultStore otherProgram(vaults, VaultCryptoEngine::minimumKDFRounds, 10,
                                  VaultStore::Ports{BenchSources::clock(), BenchSources::random()});
    const std::string password = "bench password";
    std::shared_ptr<VaultSessionKey> otherKey;
    {
        VaultDocument base;
        base.vaultName = "bench";
        for (std::size_t i = 0; i < count; ++i) {
            base.items.push_back(BenchVaultItems::item(static_cast<int>(i), now));
        }
        otherKey = store->createAndSaveVault(base, password).sessionKey;
    }
    const fs::path vault = store->defaultVaultURL();

    KeloStudioPorts ports;
    ports.clock = std::shared_ptr<const VornClock>(&BenchSources::clock(), [](const VornClock*) {});
    ports.random = std::shared_ptr<VornRandomSource>(&BenchSources::random(), [](VornRandomSource*) {});
    ports.logger = std::make_shared<VornAppLogger>("VornKelo", folder / "logs", 1 << 20, 1, BenchSources::clock());
    ports.homeDirectory = folder;
    auto settings = std::make_shared<KeloSettingsStore>(folder / "settings", KeloSettingsStore::WarningSink{},
                                                        BenchSources::clock());
    auto model = std::make_unique<KeloStudioViewModel>(store, settings, ports);
    KeloStudioContext& context = model->context();
    KeloStudioSession& session = model->session();
    KeloStudioItems& items = model->items();
    const auto settle = [&] {
        context.waitForBackgroundWork();
        QCoreApplication::processEvents();
    };

    std::optional<Seen> seen;
    const auto see = [&] {
        if (!seen) {
            seen = Seen::now();
        }
    };
    enum class Waiting { nothing, read, save, merge };
    Waiting waiting = Waiting::nothing;
    bool errorShown = false;
    QObject::connect(&session, &KeloStudioSession::unlocked, [&] {
        if (waiting == Waiting::read) {
            see();
        }
    });
    QObject::connect(&session.diskChanges(), &KeloStudioDiskChanges::unsavedChangeChanged, [&] {
        if (waiting == Waiting::save && !session.diskChanges().holdsUnsavedChange()) {
            see();
        }
    });
    QObject::connect(&context, &KeloStudioContext::toastMessageChanged, [&] {
        if (!context.toastMessage()) {
            return;
        }
        if (context.toastIsError()) {
            errorShown = true;
        } else if (waiting == Waiting::merge && !session.diskChanges().holdsUnsavedChange()) {
            see();
        }
    });
    const auto failed = [&] { return errorShown; };

    Figures reads;
    Figures saves;
    Figures merges;
    const auto read = [&]() -> bool {
        waiting = Waiting::read;
        const std::optional<Sample> sample = timed([&] { session.unlockVault(password); }, seen, failed);
        waiting = Waiting::nothing;
        if (!sample || !session.isUnlocked() || model->vaultFiles().activeVaultURL() != vault) {
            return false;
        }
        reads.samples.push_back(*sample);
        settle();
        return true;
    };
    const auto itemAt = [&](std::size_t index) {
        const std::vector<VaultItem>& all = items.document().items;
        return all[index % all.size()];
    };

    std::string failure;
    if (!read()) {
        failure = "the vault did not open";
    }
    for (std::size_t round = 0; failure.empty() && round < rounds; ++round) {
        // The other program reads the file as it is and saves it with one item changed.
        otherProgram.rememberStamp(vault, std::nullopt);
        VaultStore::ReadBack theirs = otherProgram.readVaultWithKey(vault, *otherKey);
        VaultItem& changedThere = theirs.document.items[(round * 97 + 50) % count];
        changedThere.notes += " changed there";
        const VornUUID theirID = changedThere.id;
        otherProgram.saveVault(theirs.document, *otherKey, vault);
        theirs = VaultStore::ReadBack{};

        // The user saves an item in the editor.
        const VaultItem mine = BenchVaultItems::edited(itemAt(round * 97));
        waiting = Waiting::merge;
        const std::optional<Sample> merged = timed([&] { items.upsertItem(mine); }, seen, failed);
        waiting = Waiting::nothing;
        const std::optional<VaultItem> theirsNow = items.storedItem(theirID);
        const std::optional<VaultItem> mineNow = items.storedItem(mine.id);
        if (!merged || session.diskChanges().holdsUnsavedChange() || !theirsNow ||
            !theirsNow->notes.ends_with(" changed there") || !mineNow || mineNow->password != mine.password) {
            failure = "the refused save was not merged";
            break;
        }
        merges.samples.push_back(*merged);
        settle();

        // A plain save: nothing changed the file meanwhile.
        const VaultItem plain = BenchVaultItems::edited(itemAt(round * 97 + 13));
        waiting = Waiting::save;
        const std::optional<Sample> saved = timed([&] { items.upsertItem(plain); }, seen, failed);
        waiting = Waiting::nothing;
        if (!saved || session.diskChanges().holdsUnsavedChange()) {
            failure = "the plain save did not reach the disk";
            break;
        }
        saves.samples.push_back(*saved);
        settle();

        // A plain read: the same vault locked and opened again.
        session.lockVault(std::nullopt);
        settle();
        if (!read()) {
            failure = "the vault did not open again";
        }
    }
    if (failure.empty()) {
        for (auto _ : state) {
            // One run of all rounds; the time shown is the merge's median.
            state.SetIterationTime(merges.median().wallMs / 1e3);
        }
        const double read = reads.median().wallMs;
        const double save = saves.median().wallMs;
        const double merge = merges.median().wallMs;
        state.counters["items"] = static_cast<double>(count);
        state.counters["refused_save_merged_ms"] = merge;
        state.counters["refused_save_merged_first_ms"] = merges.first();
        state.counters["refused_save_merged_gui_cpu_ms"] = merges.median().guiCpuMs;
        state.counters["refused_save_merged_cpu_ms"] = merges.median().cpuMs;
        state.counters["read_ms"] = read;
        state.counters["read_first_ms"] = reads.first();
        state.counters["read_gui_cpu_ms"] = reads.median().guiCpuMs;
        state.counters["read_cpu_ms"] = reads.median().cpuMs;
        state.counters["save_ms"] = save;
        state.counters["save_first_ms"] = saves.first();
        state.counters["save_gui_cpu_ms"] = saves.median().guiCpuMs;
        state.counters["save_cpu_ms"] = saves.median().cpuMs;
        state.counters["refused_save_merged_over_read_and_save"] = merge / (read + save);
        state.counters["refused_save_merged_first_over_read_and_save"] =
            merges.first() / (reads.first() + saves.first());
    } else {
        state.SkipWithError(failure.c_str());
    }
    session.lockVault(std::nullopt);
    settle();
    model.reset();
    otherKey->zeroize();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_RefusedSaveMergedIntoTheSession)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
