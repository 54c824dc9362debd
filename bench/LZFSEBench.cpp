/*
 * Times VornLZFSE::decompress on a stored pack beside a plain copy of the uncompressed pack,
 * reading both samples before the timed loops so that disk access stays out of the rates.
 */
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>

#include "vornkit/compression/VornLZFSE.h"

namespace {

std::vector<std::uint8_t> readSample(const char* name)
{
    std::ifstream in(std::string(VORNKELO_SOURCE_DIR "/tests/data/lzfse/") + name, std::ios::binary);
    // Without this check a missing sample would read as an empty vector, and the copy would be
    // timed on zero bytes.
    if (!in) {
        throw std::runtime_error(std::string("cannot read sample ") + name);
    }
    return {std::istreambuf_iterator<char>(in), {}};
}

// Decoding the largest pack sample (3 MB of JSON in 25 LZFSE blocks); the rate counts decompressed bytes.
void BM_LZFSEDecodePack(benchmark::State& state)
{
    const std::vector<std::uint8_t> compressed = readSample("pt-BR.json.lzfse");
    std::size_t produced = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> output = VornLZFSE::decompress(compressed);
        produced = output.size();
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * produced));
    // The library multiplies this by the iterations and divides by the measured time, giving
    // megabytes per second: 3 MB in 10 ms shows as 300.
    state.counters["MB"] = benchmark::Counter(static_cast<double>(produced) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LZFSEDecodePack)->Unit(benchmark::kMillisecond);

// The floor: copying the same number of decompressed bytes into a fresh buffer.
void BM_MemcpyPackSize(benchmark::State& state)
{
    const std::vector<std::uint8_t> plain = readSample("pt-BR.json");
    for (auto _ : state) {
        // The constructor zero-fills the buffer, so each pass also counts an allocation and a
        // fill.
        std::vector<std::uint8_t> output(plain.size());
        std::memcpy(output.data(), plain.data(), plain.size());
        benchmark::DoNotOptimize(output.data());
        // Makes the compiler assume the copied bytes are read, so it keeps the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
    state.counters["MB"] = benchmark::Counter(static_cast<double>(plain.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemcpyPackSize)->Unit(benchmark::kMillisecond);

} // namespace
