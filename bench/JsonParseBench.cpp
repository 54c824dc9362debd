// VornJson::parse of one array of small objects at growing lengths; `time_per_object` (seconds) stays flat when
// the parse is linear in the array's length.
#include <string>

#include <benchmark/benchmark.h>

#include "vornkit/json/VornJson.h"

namespace {

std::string arrayOfObjects(int count)
{
    std::string json = "[";
    for (int i = 0; i < count; ++i) {
        json += (i > 0 ? "," : "");
        json += R"({"id":)" + std::to_string(i) + R"(,"name":"item )" + std::to_string(i) + R"(","on":true})";
    }
    return json + "]";
}

void BM_VornJsonParseArrayOfObjects(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string text = arrayOfObjects(count);
    for (auto _ : state) {
        const VornJson::Json value = VornJson::parse(text);
        benchmark::DoNotOptimize(value.size());
    }
    state.counters["time_per_object"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_VornJsonParseArrayOfObjects)->RangeMultiplier(2)->Range(10'000, 160'000)->Unit(benchmark::kMillisecond);

} // namespace
