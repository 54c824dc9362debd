#include <chrono>
#include <cstddef>
#include <utility>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "BenchVaultItems.h"
#include "kelo/core/models/VaultDocumentMerge.h"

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
