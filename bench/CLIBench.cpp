/*
 * Measures the command-line tool by running it as a separate process against generated vaults. The
 * timed list and get benchmarks go through runTool and VornProcessRunner, while processor time and
 * peak memory come from s_launcher, which reports each child's own usage. All vaults belong to one
 * BenchVaults object, built when a benchmark first asks for it and kept until exit. main has to
 * start the launcher before the library runs anything, because building the vaults makes this
 * process large.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/process/VornProcessRequest.h"
#include "vornkit/process/VornProcessRunner.h"

#include "BenchChildLauncher.h"

// `vornkelo list` and `vornkelo get` as whole processes on a 10,000-item vault, at the application's round count
// and at the minimum, so that what the tool costs beyond key derivation shows as the difference. Then the start-up
// of `vornkelo version` in processor time, and the peak memory of `list` and `get` on 100,000 items.
namespace {

namespace fs = std::filesystem;

// Encrypts every vault here and reaches the tool through its environment, so both sides have to
// use this one constant.
constexpr const char* password = "bench master password";
// Titles count from 0, so the last item is "Item 9999". The get benchmarks spell that title out
// and must change with this number; "Item 99999" depends on largeItemCount in the same way.
constexpr int itemCount = 10'000;
constexpr int largeItemCount = 100'000;

fs::path binary()
{
    // VORNKELO_BINARY_DIR is a macro that the build has to define as a string literal.
    return fs::path(VORNKELO_BINARY_DIR) / "vornkelo-cli";
}

// Made once per process in a temporary folder that is removed at exit.
VaultDocument benchDocument(int count)
{
    // Apart from the random source and the clock, the contents depend only on the index, so item 2
    // has the password "password-15838" and the tag "team-2" in every run.
    VaultDocument document;
    document.vaultName = "bench";
    document.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    document.updatedAt = document.createdAt;
    document.items.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Item " + std::to_string(index),
                                            SecretEnvironment::development, BenchSources::clock(),
                                            BenchSources::random());
        item.username = "user" + std::to_string(index) + "@example.com";
        item.password = "password-" + std::to_string(index * 7919);
        item.url = "https://service" + std::to_string(index) + ".example.com/login";
        item.tags = {"bench", "team-" + std::to_string(index % 17)};
        document.items.push_back(std::move(item));
    }
    return document;
}

class BenchVaults {
public:
    BenchVaults()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vornkelo-cli-bench-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        // Both files are saved from this same document, so the two differ in the round count and
        // not in their items.
        const VaultDocument document = benchDocument(itemCount);
        VaultStore(m_folder, VaultCryptoEngine::defaultKDFRounds, VaultStore::defaultMaxBackups,
                   VaultStore::Ports {BenchSources::clock(), BenchSources::random()}).saveVault(document, password, defaultRounds());
        VaultStore(m_folder, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                   VaultStore::Ports {BenchSources::clock(), BenchSources::random()}).saveVault(document, password, minimumRounds());
    }
    ~BenchVaults()
    {
        // The overload with an error code does not throw, which matters in a destructor that runs
        // during exit.
        std::error_code error;
        fs::remove_all(m_folder, error);
    }
    BenchVaults(const BenchVaults&) = delete;
    BenchVaults& operator=(const BenchVaults&) = delete;

    [[nodiscard]] fs::path defaultRounds() const { return m_folder / "rounds-default.vornvault"; }
    [[nodiscard]] fs::path minimumRounds() const { return m_folder / "rounds-minimum.vornvault"; }
    [[nodiscard]] fs::path folder() const { return m_folder; }
    // 100,000 items at the minimum rounds, made when first asked for.
    [[nodiscard]] fs::path large()
    {
        const fs::path vault = m_folder / "large.vornvault";
        // The file itself records that the work was done. Runs that leave out the memory benchmark
        // never pay for building 100,000 items.
        if (!fs::exists(vault)) {
            VaultStore(m_folder, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                       VaultStore::Ports {BenchSources::clock(), BenchSources::random()})
                .saveVault(benchDocument(largeItemCount), password, vault);
        }
        return vault;
    }

    static BenchVaults& shared()
    {
        // The library may call a benchmark function several times while it settles the iteration
        // count; the static object lets these calls share the same files.
        static BenchVaults vaults;
        return vaults;
    }

private:
    fs::path m_folder;
};

// Times the whole life of the process, from launch to exit with its output collected. The request
// is prepared once, outside the timed loop, and `--vault` goes after the command's own arguments.
void runTool(benchmark::State& state, const fs::path& vault, std::vector<std::string> command, int expectedExit = 0)
{
    VornProcessRequest request;
    request.executable = binary();
    request.arguments = std::move(command);
    request.arguments.insert(request.arguments.end(), {"--vault", vault.string()});
    request.environmentSet = {{"VORNKELO_MASTER_PASSWORD", password}};
    request.captureFullStdout = true;
    for (auto _ : state) {
        const VornProcessResult result = VornProcessRunner::run(request);
        // Any other exit code stops the benchmark, so a run that failed early is not reported as a
        // fast one. SkipWithError does not leave the loop by itself, hence the break.
        if (result.exitCode != expectedExit) {
            state.SkipWithError(("vornkelo failed: " + result.stderrString()).c_str());
            break;
        }
        benchmark::DoNotOptimize(result.standardOutput.size());
    }
}

void BM_ListDefaultRounds(benchmark::State& state)
{
    runTool(state, BenchVaults::shared().defaultRounds(), {"list"});
}
void BM_ListMinimumRounds(benchmark::State& state)
{
    runTool(state, BenchVaults::shared().minimumRounds(), {"list"});
}
void BM_ListJsonMinimumRounds(benchmark::State& state)
{
    runTool(state, BenchVaults::shared().minimumRounds(), {"list", "--json"});
}
// The last item by title: every lookup pass walks the whole vault.
void BM_GetDefaultRounds(benchmark::State& state)
{
    runTool(state, BenchVaults::shared().defaultRounds(), {"get", "Item 9999"});
}
void BM_GetMinimumRounds(benchmark::State& state)
{
    runTool(state, BenchVaults::shared().minimumRounds(), {"get", "Item 9999"});
}
// A query no pass finds: the worst case of the lookup.
void BM_GetNoMatchMinimumRounds(benchmark::State& state)
{
    // The tool is expected to exit with 1 here; a 0 would mean that something matched and is
    // reported as an error.
    runTool(state, BenchVaults::shared().minimumRounds(), {"get", "zzz-none"}, 1);
}

// Global so that main can start it and the benchmark functions can reach it. It holds no process
// until start is called.
BenchChildLauncher s_launcher;

std::vector<std::string> childEnvironment()
{
    // The launcher passes on nothing from this process's environment, so the password has to be
    // listed here. HOME points into the temporary folder instead of the user's own home.
    return {"VORNKELO_MASTER_PASSWORD=" + std::string(password), "HOME=" + BenchVaults::shared().folder().string(),
            "LC_ALL=C.UTF-8"};
}

// Processor time (user and system) of `vornkelo version`, start to exit, per run.
void BM_VersionStartUp(benchmark::State& state)
{
    const std::vector<std::string> arguments = {binary().string(), "version"};
    const std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
    // The time the library prints covers an iteration of ten runs, while the counter below is per
    // run. With the five iterations registered below it averages 50 runs.
    constexpr int runsPerIteration = 10;
    double cpu = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        for (int run = 0; run < runsPerIteration; ++run) {
            const std::optional<BenchChildRun> child = s_launcher.run(arguments, environment);
            if (!child || !child->succeeded()) {
                state.SkipWithError("vornkelo version failed");
                return;
            }
            // Taken from the child's own usage, so the launcher's work and the pipe traffic are
            // not counted.
            cpu += child->cpuMilliseconds();
            ++runs;
        }
    }
    state.counters["version_cpu_ms"] = runs > 0 ? cpu / static_cast<double>(runs) : 0.0;
}

// Peak resident memory of `list` and of `get` (the last item, so the lookup reads the whole vault) on 100,000 items.
void BM_ListAndGetPeakMemory100k(benchmark::State& state)
{
    // Builds the large vault before the loop, outside the timing. The memory this takes does not
    // show in the children's peaks, since they are spawned by the launcher forked earlier.
    const std::string vault = BenchVaults::shared().large().string();
    const std::vector<std::string> list = {binary().string(), "list", "--vault", vault};
    const std::vector<std::string> get = {binary().string(), "get", "Item 99999", "--vault", vault};
    double listPeak = 0;
    double getPeak = 0;
    for (auto _ : state) {
        const std::optional<BenchChildRun> listed = s_launcher.run(list, childEnvironment());
        const std::optional<BenchChildRun> got = s_launcher.run(get, childEnvironment());
        if (!listed || !got || !listed->succeeded() || !got->succeeded()) {
            state.SkipWithError("vornkelo list or get failed");
            return;
        }
        // Keeps the highest peak of the iterations, not an average.
        listPeak = std::max(listPeak, listed->peakMiB());
        getPeak = std::max(getPeak, got->peakMiB());
    }
    state.counters["list_100k_peak_mb"] = listPeak;
    state.counters["get_100k_peak_mb"] = getPeak;
}

} // namespace

// Real time is used throughout because the work happens in other processes, and this process's own
// processor time would hardly show it. The first two fix their iteration count because their
// results are the counters; for the others the library chooses it.
BENCHMARK(BM_VersionStartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ListAndGetPeakMemory100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ListDefaultRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListMinimumRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListJsonMinimumRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDefaultRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetMinimumRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetNoMatchMinimumRounds)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Before anything grows this process: the launcher's own size is the floor of every peak it reports.
    s_launcher.start();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The destructor of s_launcher calls stop again at exit, finds m_pid at -1 and does nothing.
    s_launcher.stop();
    benchmark::Shutdown();
    return 0;
}
