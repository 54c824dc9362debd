// What it costs that no freed block keeps what it held. A save of the 10,000-item vault, each sample in a fresh
// process of this program: with the program's own wipe (preloaded here; the application links it), with glibc's own
// fill and its per-thread cache off (which glibc allows only from the start of a process, so the application would
// have to start itself twice), and with no fill at all; and under jemalloc preloaded, as some launchers do, with the
// wipe in front of it and without. And the application's start up to its first decision (no display: one line, exit
// 1): what a second start of itself would pay again.
#include <dlfcn.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchChildLauncher.h"
#include "BenchSources.h"
#include "BenchVaultItems.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/services/VaultStore.h"

extern char** environ;

namespace {

constexpr std::string_view password = "correct horse battery staple";
constexpr int savesPerChild = 5;
constexpr int childSamples = 5;
constexpr int startSamples = 11;

BenchChildLauncher& launcher()
{
    static BenchChildLauncher instance;
    return instance;
}

std::filesystem::path benchFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() /
                                     ("vornkelo-wipe-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

double processCPUMilliseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The child's part: the allocator set as the application sets it, the vault built, then saves timed one by one;
// the median save's CPU time goes to `out`.
int runSaves(const char* out)
{
    (void)::mallopt(M_ARENA_MAX, 32);
    (void)::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    (void)::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    VaultDocument document {VaultDocument::currentSchemaVersion, "Bench", now, now, {}, {"Personal"}};
    for (int i = 0; i < BenchVaultItems::itemCount; ++i)
        document.items.push_back(BenchVaultItems::item(i, now));
    const VaultStore store(std::filesystem::path(out).parent_path(), VaultCryptoEngine::minimumKDFRounds,
                           VaultStore::defaultMaxBackups, VaultStore::Ports {BenchSources::clock(), BenchSources::random()});
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, VaultCryptoEngine::minimumKDFRounds,
                                                         BenchSources::random());
    const std::filesystem::path target = std::string(out) + ".vornvault";
    std::vector<double> saves;
    for (int i = 0; i < savesPerChild; ++i) {
        const double start = processCPUMilliseconds();
        store.saveVault(document, *key, target);
        saves.push_back(processCPUMilliseconds() - start);
    }
    std::ofstream(out) << median(saves) << "\n";
    return 0;
}

std::vector<std::string> environmentWithout(std::initializer_list<std::string_view> names)
{
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (std::none_of(names.begin(), names.end(), [&](std::string_view name) {
                return text.starts_with(name) && text.size() > name.size() && text[name.size()] == '=';
            }))
            kept.emplace_back(text);
    }
    return kept;
}

// The median save of fresh processes run with `extra` in their environment; 0 when one failed.
double saveMilliseconds(const std::vector<std::string>& extra)
{
    std::vector<std::string> environment = environmentWithout({"GLIBC_TUNABLES", "LD_PRELOAD", "MALLOC_PERTURB_"});
    environment.insert(environment.end(), extra.begin(), extra.end());
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<double> samples;
    for (int i = 0; i < childSamples; ++i) {
        const std::string out = (benchFolder() / ("save-" + std::to_string(i))).string();
        const auto run = launcher().run({self, "--saves", out}, environment);
        std::ifstream figure(out);
        double value = 0;
        if (!run || !run->succeeded() || !(figure >> value))
            return 0;
        samples.push_back(value);
    }
    return median(samples);
}

// jemalloc as Debian packages it (scripts/install-deps), beside glibc.
std::string jemallocLibrary()
{
    Dl_info info {};
    if (::dladdr(::dlsym(RTLD_DEFAULT, "gnu_get_libc_version"), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return (std::filesystem::path(info.dli_fname).parent_path() / "libjemalloc.so.2").string();
}

void BM_SaveFreedBlocks(benchmark::State& state)
{
    const std::string wipeModule = VORNKELO_FREED_BLOCK_WIPE_MODULE;
    const std::string jemalloc = jemallocLibrary();
    double wipe = 0;
    double glibcFill = 0;
    double noFill = 0;
    double jemallocWipe = 0;
    double jemallocNoFill = 0;
    for (auto _ : state) {
        wipe = saveMilliseconds({"LD_PRELOAD=" + wipeModule});
        glibcFill = saveMilliseconds({"GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.perturb=165"});
        noFill = saveMilliseconds({});
        // The wipe first, as the program's own definitions come before any preloaded library.
        jemallocWipe = saveMilliseconds({"LD_PRELOAD=" + wipeModule + ":" + jemalloc});
        jemallocNoFill = saveMilliseconds({"LD_PRELOAD=" + jemalloc});
    }
    if (wipe == 0 || glibcFill == 0 || noFill == 0 || jemallocWipe == 0 || jemallocNoFill == 0) {
        state.SkipWithError("a save process failed");
        return;
    }
    state.counters["save_cpu_ms"] = wipe;
    state.counters["save_glibc_fill_cpu_ms"] = glibcFill;
    state.counters["save_no_fill_cpu_ms"] = noFill;
    state.counters["save_jemalloc_cpu_ms"] = jemallocWipe;
    state.counters["save_jemalloc_no_fill_cpu_ms"] = jemallocNoFill;
}
BENCHMARK(BM_SaveFreedBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ProgramStart(benchmark::State& state)
{
    const std::vector<std::string> environment =
        environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "GLIBC_TUNABLES", "LD_PRELOAD"});
    std::vector<double> cpu;
    std::vector<double> wall;
    for (auto _ : state) {
        for (int i = 0; i < startSamples; ++i) {
            const auto begin = std::chrono::steady_clock::now();
            const auto run = launcher().run({VORNKELO_PROGRAM}, environment);
            const auto end = std::chrono::steady_clock::now();
            if (!run || !WIFEXITED(run->status) || WEXITSTATUS(run->status) != 1) {
                state.SkipWithError("the program did not stop at the missing display");
                return;
            }
            cpu.push_back(run->cpuMilliseconds());
            wall.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        }
    }
    state.counters["start_cpu_ms"] = median(cpu);
    state.counters["start_wall_ms"] = median(wall);
}
BENCHMARK(BM_ProgramStart)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--saves")
        return runSaves(argv[2]);
    // Before anything grows this process (see BenchChildLauncher).
    launcher().start();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    return 0;
}
