// The Bitwarden import at the most items one import takes, in a process of its own so that its peak resident
// memory is not another benchmark's. Reported: `import_100k_ms`, the mean processor time of one import (the
// import runs on one thread, so on an idle machine this is its wall time; on a busy one the wall time, reported
// as `import_100k_wall_ms`, also counts the waits for a processor), and `import_100k_peak_mb`, the process's peak
// resident memory while importing (the input included).
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "ImportBenchDocuments.h"
#include "ImportBenchProcess.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"
#include "kelo/core/services/ImportExportError.h"

namespace {

using ImportBenchProcess::peakResidentMB;
using ImportBenchProcess::resetPeakResident;

double threadMilliseconds() { return ImportBenchProcess::cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID); }

void BM_ImportBitwarden100k(benchmark::State& state)
{
    constexpr auto count = static_cast<int>(ImportExportError::maxImportItems);
    const std::string document = ImportBenchDocuments::bitwarden(count);
    double totalMs = 0;
    double totalWallMs = 0;
    double peakMB = 0;
    for (auto _ : state) {
        resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        const double startCPU = threadMilliseconds();
        {
            const std::vector<VaultItem> items = ImportExportEngine::importBitwardenJSON(document, BenchSources::clock(), BenchSources::random());
            if (items.size() != static_cast<std::size_t>(count)) {
                throw std::logic_error("the generated file did not import whole");
            }
            benchmark::DoNotOptimize(items.data());
        }
        totalMs += threadMilliseconds() - startCPU;
        totalWallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        peakMB = std::max(peakMB, peakResidentMB());
    }
    state.counters["import_100k_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["import_100k_wall_ms"] = totalWallMs / static_cast<double>(state.iterations());
    state.counters["import_100k_peak_mb"] = peakMB;
    state.counters["input_mb"] = static_cast<double>(document.size()) / 1e6;
}
BENCHMARK(BM_ImportBitwarden100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
