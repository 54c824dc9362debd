// Peak heap of one import against the size of its input: the figure reported is "peak/input", bytes of heap
// at the import's high point (above what was held before it) per input byte, with the items it returned
// counted. Every allocation of the program goes through the counting operator new below.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"

namespace {

// Constant-initialized, so allocations made by other static constructors before main are already
// counted correctly.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

// Counts a block at its usable size rather than the size asked for, because that is what released
// can read back from the pointer alone; both sides must use the same measure or liveBytes would
// drift.
void counted(void* block)
{
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // fetch_add returns the total before this block, so the size is added once more: with 1000
    // bytes live and a 24-byte block, now is 1024.
    const auto now = liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block))) +
                     static_cast<std::int64_t>(malloc_usable_size(block));
    auto peak = peakBytes.load();
    // A failed exchange reloads peak, so the loop retries only while this thread's total is still
    // the higher one and ends once another thread has stored a larger peak.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void released(void* block)
{
    if (block != nullptr) {
        // The size has to be read before the block is freed.
        liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)));
        std::free(block);
    }
}

} // namespace

void* operator new(std::size_t size)
{
    // malloc(0) may return null, which counted would report as bad_alloc, so an empty request
    // takes one byte.
    void* block = std::malloc(size == 0 ? 1 : size);
    counted(block);
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { released(block); }
void operator delete[](void* block) noexcept { released(block); }
// The size passed in is ignored: it is the requested size, while counted added the usable one.
void operator delete(void* block, std::size_t) noexcept { released(block); }
void operator delete[](void* block, std::size_t) noexcept { released(block); }

namespace {

// About `bytes` of input built from a header and a repeated record.
std::string repeated(const std::string& head, const std::string& record, const std::string& separator,
                     const std::string& tail, std::size_t bytes)
{
    std::string text = head;
    bool first = true;
    // The size is tested before each record, so the text may pass the target by part of a record,
    // and the tail comes on top.
    while (text.size() < bytes) {
        if (!first) {
            text += separator;
        }
        text += record;
        first = false;
    }
    return text + tail;
}

template <typename Import>
void measure(benchmark::State& state, const std::string& input, Import import)
{
    std::size_t items = 0;
    double ratio = 0;
    for (auto _ : state) {
        // The caller's input is already live here, so the baseline leaves it out of the peak.
        const std::int64_t before = liveBytes.load();
        peakBytes.store(before);
        {
            // The inner scope frees the items before the next iteration takes its baseline;
            // peakBytes keeps the high point they helped reach.
            const auto result = import(input);
            items = result.size();
            benchmark::DoNotOptimize(result.data());
        }
        ratio = static_cast<double>(peakBytes.load() - before) / static_cast<double>(input.size());
    }
    state.counters["peak/input"] = ratio;
    state.counters["items"] = static_cast<double>(items);
    state.counters["input MB"] = static_cast<double>(input.size()) / 1e6;
}

// At 88 bytes a row with its newline, the typical CSV gets about 95,300 rows, so a noticeably
// larger size would also pass the item limit.
constexpr std::size_t inputBytes = std::size_t{8} * 1024 * 1024;
// Imports take at most ImportExportError::maxImportItems items; the tiny-record inputs stop just below that,
// which is also the most memory such an import can take.
constexpr std::size_t tinyRecords = 99'000;

std::string repeatedRecords(const std::string& head, const std::string& record, const std::string& separator,
                            const std::string& tail, std::size_t count)
{
    // Gives exactly count records when the separator has at most one character. For the tiny CSV
    // the target is 15 + 99,000 * 4 - 1 = 396,014, just the length after 99,000 rows, which have
    // 98,999 separators between them; a longer separator would let one more record in.
    return repeated(head, record, separator, tail, head.size() + count * (record.size() + separator.size()) - 1);
}

void BM_MemoryCSVTinyRows(benchmark::State& state)
{
    measure(state, repeatedRecords("title,password\n", "a,b", "\n", "\n", tinyRecords),
            [](const std::string& d) { return ImportExportEngine::importCSV(d, BenchSources::clock(), BenchSources::random()); });
}
// One iteration is enough, as measure reports only the last iteration's ratio.
BENCHMARK(BM_MemoryCSVTinyRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// Sized by bytes, not by count; the quoted password holds a comma, so the rows also need quote
// handling.
void BM_MemoryCSVTypicalRows(benchmark::State& state)
{
    measure(state,
            repeated("name,url,username,password,extra\n",
                     "Example Mail,https://mail.example.com/login,alice@example.com,\"c0rrect,h0rse\",note text", "\n",
                     "\n", inputBytes),
            [](const std::string& d) { return ImportExportEngine::importCSV(d, BenchSources::clock(), BenchSources::random()); });
}
BENCHMARK(BM_MemoryCSVTypicalRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryBitwardenTinyItems(benchmark::State& state)
{
    measure(state,
            repeatedRecords(R"({"encrypted":false,"items":[)", R"({"type":1,"name":"a"})", ",", "]}", tinyRecords),
            [](const std::string& d) { return ImportExportEngine::importBitwardenJSON(d, BenchSources::clock(), BenchSources::random()); });
}
BENCHMARK(BM_MemoryBitwardenTinyItems)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryOnePasswordTinyItems(benchmark::State& state)
{
    measure(state, repeatedRecords(R"({"items":[)", R"({"overview":{"title":"a"}})", ",", "]}", tinyRecords),
            [](const std::string& d) { return ImportExportEngine::importOnePasswordJSON(d, BenchSources::clock(), BenchSources::random()); });
}
BENCHMARK(BM_MemoryOnePasswordTinyItems)->Unit(benchmark::kMillisecond)->Iterations(1);

// Entries adjoin without a separator, and the target one byte short of 99,000 whole entries still
// stops the loop after the last of them.
void BM_MemoryKeePassTinyEntries(benchmark::State& state)
{
    measure(state,
            repeatedRecords("<KeePassFile><Root><Group>",
                            "<Entry><String><Key>Title</Key><Value>a</Value></String></Entry>", "",
                            "</Group></Root></KeePassFile>", tinyRecords),
            [](const std::string& d) { return ImportExportEngine::importKeePassXML(d, BenchSources::clock(), BenchSources::random()); });
}
BENCHMARK(BM_MemoryKeePassTinyEntries)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
