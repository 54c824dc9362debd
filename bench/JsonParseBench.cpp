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

// For scale, what a depth check made as a parse callback costs: the library then parses with its callback parser,
// which looks through the parent container after every closed value (what VornJson::parse did before).
void BM_CallbackParserArrayOfObjects(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string text = arrayOfObjects(count);
    const VornJson::Json::parser_callback_t keepAll = [](int, VornJson::Json::parse_event_t, VornJson::Json&) {
        return true;
    };
    for (auto _ : state) {
        const VornJson::Json value = VornJson::Json::parse(text, keepAll);
        benchmark::DoNotOptimize(value.size());
    }
    state.counters["time_per_object"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CallbackParserArrayOfObjects)->RangeMultiplier(4)->Range(10'000, 40'000)->Unit(benchmark::kMillisecond);

} // namespace
