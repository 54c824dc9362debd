// Every hostile shape of a vault document (VaultShapeDocuments.h), each at two sizes, read as the command-line
// tool reads it (`vornkelo list`, a whole process) and as the application opens a vault (the store's open with
// the session key, in a child forked from this small process), both in the one-pass form and in the form that
// only the exact decoding reads. The vault files are made by a child of their own, so this process stays small and
// what a reading costs is its own.
// Reported for the larger size: `peak_over_input`, the reader's peak resident memory over the vault file's size;
// `peak_mb` and `input_mb`; `time_ratio`, how much longer the larger read took than the smaller one, over how
// much larger its input is (1 when the time is linear); `within_goal`, 1 when the peak stays under three times
// the input plus 60 MB; `refused`, 1 when the vault was refused (every hostile shape is, the real vault never).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "ImportBenchProcess.h"
#include "VaultShapeDocuments.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornError.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* password = "bench master password";
constexpr std::size_t smallBytes = std::size_t{8} << 20;
constexpr std::size_t largeBytes = std::size_t{32} << 20;

enum class Reader { tool, application };

struct Reading {
    double wallMs = 0;
    double peakMB = 0;
    double inputMB = 0;
    bool refused = false;
    bool ran = false;
};

fs::path folder()
{
    static const fs::path made = [] {
        char pattern[] = "/tmp/vornkelo-vault-read-bench-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    return made;
}

// Writes the shape's vault at the minimum rounds; returns the file's size in bytes (0 on failure).
std::size_t makeVault(const VaultShapeDocuments::Shape& shape, bool unusual, std::size_t bytes, const fs::path& file)
{
    struct Made {
        std::size_t size = 0;
    };
    return ImportBenchProcess::inChild<Made>([&] {
               std::string text = shape.make(bytes);
               if (unusual) {
                   text = VaultShapeDocuments::withByteOrderMark(text);
               }
               const auto view = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
               const std::vector<std::uint8_t> sealed = VaultCryptoEngine::encryptRaw(
                   view, password, VaultCryptoEngine::minimumKDFRounds, BenchSources::random());
               std::FILE* out = std::fopen(file.c_str(), "wb");
               if (out == nullptr || std::fwrite(sealed.data(), 1, sealed.size(), out) != sealed.size()) {
                   return Made{};
               }
               std::fclose(out);
               return Made{sealed.size()};
           })
        .size;
}

Reading readWithTool(const fs::path& vault)
{
    const std::string binary = (fs::path(VORNKELO_BINARY_DIR) / "vornkelo-cli").string();
    std::vector<std::string> arguments = {binary, "list", "--vault", vault.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"VORNKELO_MASTER_PASSWORD=" + std::string(password), "HOME=" + folder().string(),
                                            "LANG=C.UTF-8"};
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Reading reading;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return reading;
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    reading.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    reading.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    reading.refused = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    reading.ran = WIFEXITED(status);
    return reading;
}

Reading readAsApplication(const fs::path& vault)
{
    return ImportBenchProcess::inChild<Reading>([&] {
        Reading reading;
        const VaultStore store(vault.parent_path(), VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                               VaultStore::Ports{BenchSources::clock(), BenchSources::random()});
        ImportBenchProcess::resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        try {
            VaultCryptoEngine::DocumentOpenResult opened = store.loadVaultWithSessionKey(vault, password);
            benchmark::DoNotOptimize(opened.document.items.size());
        } catch (const VornError&) {
            reading.refused = true;
        }
        reading.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        reading.peakMB = ImportBenchProcess::peakResidentMB();
        reading.ran = true;
        return reading;
    });
}

void measure(benchmark::State& state, const VaultShapeDocuments::Shape& shape, bool unusual, Reader reader)
{
    Reading readings[2];
    const std::size_t sizes[2] = {smallBytes, largeBytes};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const fs::path vault = folder() / (std::string(shape.name) + ".vornvault");
            const std::size_t fileBytes = makeVault(shape, unusual, sizes[i], vault);
            if (fileBytes == 0) {
                state.SkipWithError("the vault could not be made");
                return;
            }
            readings[i] = reader == Reader::tool ? readWithTool(vault) : readAsApplication(vault);
            readings[i].inputMB = static_cast<double>(fileBytes) / 1e6;
            fs::remove(vault);
            if (!readings[i].ran) {
                state.SkipWithError("the reader did not report");
                return;
            }
        }
        state.SetIterationTime(readings[1].wallMs / 1e3);
    }
    const Reading& large = readings[1];
    const Reading& small = readings[0];
    state.counters["peak_mb"] = large.peakMB;
    state.counters["input_mb"] = large.inputMB;
    state.counters["peak_over_input"] = large.peakMB / large.inputMB;
    state.counters["time_ratio"] = (large.wallMs / std::max(small.wallMs, 1e-3)) / (large.inputMB / small.inputMB);
    state.counters["within_goal"] = large.peakMB <= 3 * large.inputMB + 60 ? 1 : 0;
    state.counters["refused"] = large.refused ? 1 : 0;
}

const bool registered = [] {
    for (const VaultShapeDocuments::Shape& shape : VaultShapeDocuments::shapes()) {
        for (const bool unusual : {false, true}) {
            for (const Reader reader : {Reader::tool, Reader::application}) {
                const std::string name = std::string("BM_VaultRead/") + shape.name + (unusual ? "/unusual" : "/onePass") +
                                         (reader == Reader::tool ? "/tool" : "/application");
                benchmark::RegisterBenchmark(name.c_str(),
                                             [&shape, unusual, reader](benchmark::State& state) {
                                                 measure(state, shape, unusual, reader);
                                             })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

} // namespace
