// The two decodings of a vault's text on the same content: every shape of VaultShapeDocuments.h at two sizes,
// decoded as a vault is opened (the one-pass decoding, and the other only for what it leaves), by the other decoding
// alone (the same text after a byte order mark, which the one-pass decoding leaves at once), and as opened again
// with one key of its last item written twice. Each decoding runs in a child forked from this process once the text
// is made, so its peak resident memory is its own: the child's high-water mark over what it held before decoding.
// The time is the least of up to three runs in that child.
// Counters, per shape and size: `first_peak_mb` and `first_ms` of the opening; `second_path_peak_over_first` and
// `second_path_time_over_first`, the other decoding's alone over those; `repeated_key_peak_over_first` and
// `repeated_key_time_over_first`, the text with the repeated key over the plain one; `first_refused`,
// `second_refused` and `repeated_refused`, 1 when that decoding refused the text; `same_outcome`, 1 when both
// decodings opened it or both refused it.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchClocks.h"
#include "BenchSources.h"
#include "ImportBenchProcess.h"
#include "VaultShapeDocuments.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocumentDecoding.h"

namespace {

constexpr std::size_t smallBytes = std::size_t{12} << 20;
constexpr std::size_t largeBytes = 60'000'000;

enum class Decoding { firstPath, secondPath, repeatedKey };

struct Reading {
    double wallMs = 0;
    double peakMB = 0;
    bool refused = false;
    bool ran = false;
};

// Makes the text in a forked child, then decodes it there as `decoding` says.
Reading decodeInChild(const VaultShapeDocuments::Shape& shape, std::size_t bytes, Decoding decoding)
{
    return ImportBenchProcess::inChild<Reading>([&] {
        // Each form made the same way, a copy of the shape's text, so each decoding starts from the same heap.
        std::string made = shape.make(bytes);
        std::string text = decoding == Decoding::secondPath    ? VaultShapeDocuments::withByteOrderMark(made)
                           : decoding == Decoding::repeatedKey ? VaultShapeDocuments::withRepeatedKeyInLastItem(made)
                                                               : std::string(made);
        VornSecureBuffer padded(text.size() + VaultDocumentDecoding::padding);
        std::copy(text.begin(), text.end(), padded.data());
        std::string().swap(text);
        std::string().swap(made);
        // What making the text freed goes back to the system, so the decoding's pages are counted as it takes them.
        ::malloc_trim(0);
        Reading reading;
        ImportBenchProcess::resetPeakResident();
        const double before = BenchClocks::statusMegabytes("VmRSS");
        // The peak is the first run's; the time the least of up to three, fewer when one run is long.
        double spentMs = 0;
        for (int run = 0; run < 3 && spentMs < 15'000; ++run) {
            const auto start = std::chrono::steady_clock::now();
            try {
                const VaultDocument document = VaultDocumentDecoding::decodePadded(
                    padded.bytes().first(padded.size() - VaultDocumentDecoding::padding), padded.size(),
                    BenchSources::clock(), BenchSources::random());
                benchmark::DoNotOptimize(document.items.size());
            } catch (const VaultDecodingError&) {
                reading.refused = true;
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            reading.wallMs = run == 0 ? ms : std::min(reading.wallMs, ms);
            spentMs += ms;
            if (run == 0) {
                reading.peakMB = ImportBenchProcess::peakResidentMB() - before;
            }
        }
        reading.ran = true;
        return reading;
    });
}

void measure(benchmark::State& state, const VaultShapeDocuments::Shape& shape, std::size_t bytes)
{
    Reading first;
    Reading second;
    Reading repeated;
    for (auto _ : state) {
        first = decodeInChild(shape, bytes, Decoding::firstPath);
        second = decodeInChild(shape, bytes, Decoding::secondPath);
        repeated = decodeInChild(shape, bytes, Decoding::repeatedKey);
        if (!first.ran || !second.ran || !repeated.ran) {
            state.SkipWithError("a decoding did not report");
            return;
        }
        state.SetIterationTime(second.wallMs / 1e3);
    }
    // A few megabytes and milliseconds are the process's own noise, not the decoding's.
    const auto over = [](double value, double base, double floor) {
        return std::max(value, floor) / std::max(base, floor);
    };
    state.counters["first_peak_mb"] = first.peakMB;
    state.counters["first_ms"] = first.wallMs;
    state.counters["second_peak_mb"] = second.peakMB;
    state.counters["second_ms"] = second.wallMs;
    state.counters["second_path_peak_over_first"] = over(second.peakMB, first.peakMB, 4);
    state.counters["second_path_time_over_first"] = over(second.wallMs, first.wallMs, 5);
    state.counters["repeated_key_peak_mb"] = repeated.peakMB;
    state.counters["repeated_key_ms"] = repeated.wallMs;
    state.counters["repeated_key_peak_over_first"] = over(repeated.peakMB, first.peakMB, 4);
    state.counters["repeated_key_time_over_first"] = over(repeated.wallMs, first.wallMs, 5);
    state.counters["first_refused"] = first.refused ? 1 : 0;
    state.counters["second_refused"] = second.refused ? 1 : 0;
    state.counters["repeated_refused"] = repeated.refused ? 1 : 0;
    state.counters["same_outcome"] = first.refused == second.refused ? 1 : 0;
}

const bool registered = [] {
    for (const VaultShapeDocuments::Shape& shape : VaultShapeDocuments::shapes()) {
        for (const std::size_t bytes : {smallBytes, largeBytes}) {
            const std::string name = std::string("BM_VaultDecodingPaths/") + shape.name + "/" +
                                     std::to_string(bytes / 1'000'000) + "MB";
            benchmark::RegisterBenchmark(name.c_str(),
                                         [&shape, bytes](benchmark::State& state) { measure(state, shape, bytes); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
