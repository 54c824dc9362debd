#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "BenchVaultItems.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/models/VaultDocumentMerge.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultFileStamp.h"
#include "kelo/core/services/VaultStore.h"

// Merging a session's changes onto a vault file changed elsewhere: every second item edited here, every third
// there (every sixth kept twice). Linear in the items: the time per item stays flat from 10,000 to 100,000.
static void BM_MergeChangesOntoTheFile(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    VaultDocument base;
    for (std::size_t i = 0; i < count; ++i) {
        base.items.push_back(BenchVaultItems::item(static_cast<int>(i), now));
    }
    VaultDocument there = base;
    VaultDocument here = base;
    VaultDocumentChanges changes;
    for (std::size_t i = 0; i < count; i += 2) {
        changes.recordItem(here.items[i].id, &here.items[i]);
        here.items[i] = BenchVaultItems::edited(here.items[i]);
    }
    for (std::size_t i = 0; i < count; i += 3) {
        there.items[i].notes += " changed there";
    }
    for (auto _ : state) {
        // The file's document is read anew for each merge, which takes it over.
        state.PauseTiming();
        VaultDocument read = there;
        state.ResumeTiming();
        VaultDocumentMerge::Result result =
            VaultDocumentMerge::merge(std::move(read), here, changes, " (my version)", BenchSources::random());
        benchmark::DoNotOptimize(result.document.items.data());
    }
    state.counters["items"] = static_cast<double>(count);
    state.counters["items_per_second"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MergeChangesOntoTheFile)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

namespace {

namespace fs = std::filesystem;

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// The merge the user waits for after another program saved the vault: the file read, the session's changes
// carried onto it and the result written (with its backup), as the vault file's owner does it. Reported beside one
// ordinary read and one ordinary save of the same file: `merge_wait_ms`, `read_ms`, `save_ms`, and
// `merge_over_read_and_save`, which stays near 1 when the merge costs about one read and one save.
static void BM_MergeWaitOntoAFileChangedElsewhere(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    char pattern[] = "/tmp/vornkelo-merge-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path vault = folder / "bench.vornvault";
    const VaultStore store(folder, VaultCryptoEngine::minimumKDFRounds, 10,
                           VaultStore::Ports{BenchSources::clock(), BenchSources::random()});
    const VaultStore otherProgram(folder, VaultCryptoEngine::minimumKDFRounds, 10,
                                  VaultStore::Ports{BenchSources::clock(), BenchSources::random()});
    VaultDocument base;
    for (std::size_t i = 0; i < count; ++i) {
        base.items.push_back(BenchVaultItems::item(static_cast<int>(i), now));
    }
    std::shared_ptr<VaultSessionKey> key = store.createAndSaveVault(base, "bench password", vault).sessionKey;
    // The session edits one item in a hundred; the other program changes another item in a hundred.
    VaultDocument here = base;
    VaultDocumentChanges changes;
    for (std::size_t i = 0; i < count; i += 100) {
        changes.recordItem(here.items[i].id, &here.items[i]);
        here.items[i] = BenchVaultItems::edited(here.items[i]);
    }
    VaultDocument there = base;
    for (std::size_t i = 50; i < count; i += 100) {
        there.items[i].notes += " changed there";
    }
    double mergeMs = 0;
    double readMs = 0;
    double saveMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::shared_ptr<VaultFile> file = store.vaultFile(vault);
        // The other program keeps no memory of the file between its saves.
        otherProgram.rememberStamp(vault, std::nullopt);
        otherProgram.saveVault(there, *key, vault);
        file->remember(VaultFileStamp::read(vault));
        otherProgram.rememberStamp(vault, std::nullopt);
        otherProgram.saveVault(there, *key, vault); // changed since the session's last read
        state.ResumeTiming();
        const auto merging = std::chrono::steady_clock::now();
        const VaultFile::MergeAnswer answer = file->merge(store, here, changes, key, std::nullopt, " (my version)");
        mergeMs += millisecondsSince(merging);
        benchmark::DoNotOptimize(answer.merged->merged.document.items.data());

        state.PauseTiming();
        const auto reading = std::chrono::steady_clock::now();
        VaultStore::ReadBack read = store.readVaultWithKey(vault, *key);
        readMs += millisecondsSince(reading);
        file->remember(read.stamp);
        const auto saving = std::chrono::steady_clock::now();
        store.saveVault(read.document, *key, vault, true);
        saveMs += millisecondsSince(saving);
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(count);
    state.counters["merge_wait_ms"] = mergeMs / iterations;
    state.counters["read_ms"] = readMs / iterations;
    state.counters["save_ms"] = saveMs / iterations;
    state.counters["merge_over_read_and_save"] = mergeMs / (readMs + saveMs);
    key->zeroize();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_MergeWaitOntoAFileChangedElsewhere)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(2);
