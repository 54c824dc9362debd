#include <cstdlib>
#include <filesystem>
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

// `vornkelo list` and `vornkelo get` as whole processes on a 10,000-item vault, at the application's round count
// and at the minimum, so that what the tool costs beyond key derivation shows as the difference.
namespace {

namespace fs = std::filesystem;

constexpr const char* password = "bench master password";
constexpr int itemCount = 10'000;

fs::path binary()
{
    return fs::path(VORNKELO_BINARY_DIR) / "vornkelo-cli";
}

// Made once per process in a temporary folder that is removed at exit.
class BenchVaults {
public:
    BenchVaults()
    {
        char pattern[] = "/tmp/vornkelo-cli-bench-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        VaultDocument document;
        document.vaultName = "bench";
        document.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        document.updatedAt = document.createdAt;
        document.items.reserve(itemCount);
        for (int index = 0; index < itemCount; ++index) {
            VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Item " + std::to_string(index),
                                                SecretEnvironment::development, BenchSources::clock(), BenchSources::random());
            item.username = "user" + std::to_string(index) + "@example.com";
            item.password = "password-" + std::to_string(index * 7919);
            item.url = "https://service" + std::to_string(index) + ".example.com/login";
            item.tags = {"bench", "team-" + std::to_string(index % 17)};
            document.items.push_back(std::move(item));
        }
        VaultStore(m_folder, VaultCryptoEngine::defaultKDFRounds, VaultStore::defaultMaxBackups,
                   VaultStore::Ports {BenchSources::clock(), BenchSources::random()}).saveVault(document, password, defaultRounds());
        VaultStore(m_folder, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                   VaultStore::Ports {BenchSources::clock(), BenchSources::random()}).saveVault(document, password, minimumRounds());
    }
    ~BenchVaults()
    {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }
    BenchVaults(const BenchVaults&) = delete;
    BenchVaults& operator=(const BenchVaults&) = delete;

    [[nodiscard]] fs::path defaultRounds() const { return m_folder / "rounds-default.vornvault"; }
    [[nodiscard]] fs::path minimumRounds() const { return m_folder / "rounds-minimum.vornvault"; }

    static BenchVaults& shared()
    {
        static BenchVaults vaults;
        return vaults;
    }

private:
    fs::path m_folder;
};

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
    runTool(state, BenchVaults::shared().minimumRounds(), {"get", "zzz-none"}, 1);
}

} // namespace

BENCHMARK(BM_ListDefaultRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListMinimumRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListJsonMinimumRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDefaultRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetMinimumRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetNoMatchMinimumRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
