// The view model first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "BenchVaultItems.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/KeloSettingsStore.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultStore.h"
#include "kelo/core/services/VaultFileStamp.h"
#include "vornkit/logging/VornAppLogger.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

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

// The moments the first save step of the vault starts (the save the other program's file refuses), and the
// first merge step starts and remembers what it wrote.
std::atomic<Clock::rep> saveStepStarted{0};
std::atomic<Clock::rep> mergeStarted{0};
std::atomic<Clock::rep> mergeWritten{0};

void markOnce(std::atomic<Clock::rep>& moment)
{
    Clock::rep expected = 0;
    moment.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
}

Clock::time_point at(const std::atomic<Clock::rep>& moment)
{
    return Clock::time_point(Clock::duration(moment.load()));
}

} // namespace

// What the user waits for after another program saved the vault and they edit an item: the studio's save is
// refused, and the change is merged onto the file as the other program left it, through the view model as the
// program runs it (its own timers, workers and event loop). `refused_save_merged_ms`: from the refused save's
// step to the merged document being the session's; beside it an ordinary read and save of the same file, and
// `refused_save_merged_over_read_and_save`, which stays near 1 when the user waits about one read and one save.
static void BM_RefusedSaveMergedIntoTheSession(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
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
    const VaultStore otherProgram(vaults, VaultCryptoEngine::minimumKDFRounds, 10,
                                  VaultStore::Ports{BenchSources::clock(), BenchSources::random()});
    const std::string password = "bench password";
    VaultDocument base;
    for (std::size_t i = 0; i < count; ++i) {
        base.items.push_back(BenchVaultItems::item(static_cast<int>(i), now));
    }
    std::shared_ptr<VaultSessionKey> otherKey = store->createAndSaveVault(base, password).sessionKey;
    const fs::path vault = store->defaultVaultURL();
    base = VaultDocument{};

    KeloStudioPorts ports;
    ports.clock = std::shared_ptr<const VornClock>(&BenchSources::clock(), [](const VornClock*) {});
    ports.random = std::shared_ptr<VornRandomSource>(&BenchSources::random(), [](VornRandomSource*) {});
    ports.logger = std::make_shared<VornAppLogger>("VornKelo", folder / "logs", 1 << 20, 1, BenchSources::clock());
    ports.homeDirectory = folder;
    auto settings = std::make_shared<KeloSettingsStore>(folder / "settings", KeloSettingsStore::WarningSink{},
                                                        BenchSources::clock());
    auto model = std::make_unique<KeloStudioViewModel>(store, settings, ports);
    KeloStudioSession& session = model->session();
    KeloStudioItems& items = model->items();
    // Whether `done` came to hold within a minute.
    const auto processUntil = [&](const auto& done) {
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        // Sleeps until an event arrives; the overload with a time limit would poll and keep this thread busy. The
        // timer wakes it to look at the deadline.
        QTimer wake;
        wake.start(100);
        while (!done() && Clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return done();
    };
    session.unlockVault(password);
    if (!processUntil([&] { return !session.isUnlocking(); }) || !session.isUnlocked() ||
        model->vaultFiles().activeVaultURL() != vault) {
        state.SkipWithError("the vault did not open");
        return;
    }
    model->context().waitForBackgroundWork();
    QCoreApplication::processEvents();

    std::optional<Clock::time_point> merged;
    QObject::connect(&session.diskChanges(), &KeloStudioDiskChanges::unsavedChangeChanged, [&] {
        if (!session.diskChanges().holdsUnsavedChange()) {
            merged = Clock::now();
        }
    });
    VaultFile::setStepHookForTesting([](const fs::path&, VaultFile::Step step, VaultFile::Point point) {
        if (step == VaultFile::Step::save && point == VaultFile::Point::write) {
            markOnce(saveStepStarted);
        } else if (step == VaultFile::Step::merge && point == VaultFile::Point::start) {
            markOnce(mergeStarted);
        } else if (step == VaultFile::Step::merge && point == VaultFile::Point::remember) {
            markOnce(mergeWritten);
        }
    });

    const fs::path ordinary = folder / "ordinary" / "copy.vornvault";
    VaultStore::ensurePrivateDirectory(ordinary.parent_path());
    double mergedMs = 0;
    double untilMergeMs = 0;
    double mergeMs = 0;
    double readMs = 0;
    double saveMs = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The other program reads the file as it is and saves it with one item changed.
        otherProgram.rememberStamp(vault, std::nullopt);
        VaultStore::ReadBack theirs = otherProgram.readVaultWithKey(vault, *otherKey);
        theirs.document.items[(round * 97 + 50) % count].notes += " changed there";
        otherProgram.saveVault(theirs.document, *otherKey, vault);
        otherProgram.rememberStamp(vault, std::nullopt);
        VaultItem mine = BenchVaultItems::edited(items.document().items[(round * 97) % count]);
        ++round;
        merged.reset();
        saveStepStarted.store(0);
        mergeStarted.store(0);
        mergeWritten.store(0);
        state.ResumeTiming();

        items.upsertItem(mine);
        const bool mergedInTime = processUntil([&] { return merged.has_value(); });

        state.PauseTiming();
        if (!mergedInTime || saveStepStarted.load() == 0 || mergeStarted.load() == 0 || mergeWritten.load() == 0) {
            state.SkipWithError("the refused save was not merged");
            break;
        }
        mergedMs += millisecondsBetween(at(saveStepStarted), *merged);
        untilMergeMs += millisecondsBetween(at(saveStepStarted), at(mergeStarted));
        mergeMs += millisecondsBetween(at(mergeStarted), at(mergeWritten));
        model->context().waitForBackgroundWork();
        QCoreApplication::processEvents();
        // One ordinary read and one ordinary save of the same file, on a copy the session never looks at.
        fs::copy_file(vault, ordinary, fs::copy_options::overwrite_existing);
        otherProgram.rememberStamp(ordinary, std::nullopt);
        const auto reading = Clock::now();
        VaultStore::ReadBack read = otherProgram.readVaultWithKey(ordinary, *otherKey);
        readMs += millisecondsBetween(reading, Clock::now());
        otherProgram.rememberStamp(ordinary, read.stamp);
        const auto saving = Clock::now();
        otherProgram.saveVault(read.document, *otherKey, ordinary, true);
        saveMs += millisecondsBetween(saving, Clock::now());
        state.ResumeTiming();
    }
    VaultFile::setStepHookForTesting(nullptr);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(count);
    state.counters["refused_save_merged_ms"] = mergedMs / iterations;
    // Its parts: from the refused save's step to the merge's start, and the merge's read, merge and write.
    state.counters["refused_save_to_merge_start_ms"] = untilMergeMs / iterations;
    state.counters["merge_step_ms"] = mergeMs / iterations;
    state.counters["read_ms"] = readMs / iterations;
    state.counters["save_ms"] = saveMs / iterations;
    state.counters["refused_save_merged_over_read_and_save"] = mergedMs / (readMs + saveMs);
    session.lockVault(std::nullopt);
    model->context().waitForBackgroundWork();
    QCoreApplication::processEvents();
    model.reset();
    otherKey->zeroize();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_RefusedSaveMergedIntoTheSession)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);
