// Key derivation at the default round count against OpenSSL called directly, and whole-vault save and open
// for 1,000 and 10,000 realistic items. A summary line at the end gives the ratios.
#include <openssl/evp.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornUUID.h"

namespace {

constexpr std::string_view password = "correct horse battery staple";
constexpr std::uint32_t storeRounds = VaultCryptoEngine::minimumKDFRounds;
const std::vector<std::uint8_t> salt(32, 0x5A);

VaultDocument realisticDocument(std::size_t itemCount)
{
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'760'000'000));
    VaultDocument document{VaultDocument::currentSchemaVersion, "Bench", now, now, {}, {"Personal", "Work", "Infra"}};
    document.items.reserve(itemCount);
    for (std::size_t i = 0; i < itemCount; ++i) {
        const std::string n = std::to_string(i);
        const std::size_t kind = i % 10;
        if (kind < 6) {
            VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Service account " + n, SecretEnvironment::personal);
            item.username = "user" + n + "@example.com";
            item.password = "Tr0ub4dor&3-" + n + "-xK9!vQ2#mP7$";
            item.url = "https://service" + n + ".example.com/login";
            item.notes = "Recovery codes are in the safe. Rotated quarterly.";
            item.tags = {"work", "sso"};
            if (i % 3 == 0) {
                item.totpURI = "otpauth://totp/Example:user" + n + "?secret=JBSWY3DPEHPK3PXP&issuer=Example";
            }
            for (int h = 0; h < 3; ++h) {
                item.passwordHistory.push_back(PasswordHistoryEntry{VornUUID::random(), "old-password-" + std::to_string(h), now});
            }
            document.items.push_back(std::move(item));
        } else if (kind < 8) {
            VaultItem item = VaultItem::makeNew(VaultItemKind::envSecret, "service-" + n + " .env", SecretEnvironment::production);
            for (int e = 0; e < 6; ++e) {
                item.envEntries.push_back(EnvEntry{VornUUID::random(), "VAR_" + std::to_string(e),
                                                   "value-" + n + "-" + std::to_string(e) + "-abcdef0123456789", e % 2 == 0,
                                                   e == 0 ? "primary credential" : ""});
            }
            document.items.push_back(std::move(item));
        } else {
            VaultItem item = VaultItem::makeNew(VaultItemKind::database, "db-" + n, SecretEnvironment::staging);
            item.dbHost = "db" + n + ".internal.example";
            item.dbName = "orders_" + n;
            item.username = "app_" + n;
            item.password = "S3cure-db-pass-" + n;
            item.customFields.push_back(CustomSecretField{VornUUID::random(), "replica", "db" + n + "-ro.internal.example", false});
            document.items.push_back(std::move(item));
        }
    }
    return document;
}

std::filesystem::path benchFolder()
{
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/vornkelo-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::filesystem::path(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

void BM_DeriveKeyOurs(benchmark::State& state)
{
    for (auto _ : state) {
        VornSecureBuffer key = VaultCryptoEngine::detail::deriveKey(password, salt, VaultCryptoEngine::defaultKDFRounds);
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(BM_DeriveKeyOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeriveKeyOpenSSLDirect(benchmark::State& state)
{
    std::uint8_t key[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          static_cast<int>(VaultCryptoEngine::defaultKDFRounds), EVP_sha256(), sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_DeriveKeyOpenSSLDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SealAndWrite(benchmark::State& state)
{
    const VaultDocument document = realisticDocument(static_cast<std::size_t>(state.range(0)));
    const VaultStore store(benchFolder(), storeRounds);
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, storeRounds);
    const std::filesystem::path target = benchFolder() / ("seal-" + std::to_string(state.range(0)) + ".vornvault");
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = store.saveVault(document, *key, target).size();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_SealAndWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenAndDecode(benchmark::State& state)
{
    const VaultDocument document = realisticDocument(static_cast<std::size_t>(state.range(0)));
    const VaultStore store(benchFolder(), storeRounds);
    const std::filesystem::path target = benchFolder() / ("open-" + std::to_string(state.range(0)) + ".vornvault");
    const std::size_t bytes = store.saveVault(document, password, target).size();
    for (auto _ : state) {
        VaultDocument opened = store.loadVault(target, password);
        benchmark::DoNotOptimize(opened.items.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["kdf_rounds"] = storeRounds;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_OpenAndDecode)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every run's time so the ratios can be printed after the table.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                m_milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    [[nodiscard]] double get(const std::string& name) const
    {
        const auto found = m_milliseconds.find(name);
        return found == m_milliseconds.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_milliseconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.get("BM_DeriveKeyOurs/real_time");
    const double direct = reporter.get("BM_DeriveKeyOpenSSLDirect/real_time");
    const double seal1k = reporter.get("BM_SealAndWrite/1000/real_time");
    const double seal10k = reporter.get("BM_SealAndWrite/10000/real_time");
    const double open1k = reporter.get("BM_OpenAndDecode/1000/real_time");
    const double open10k = reporter.get("BM_OpenAndDecode/10000/real_time");
    auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
    std::printf("summary: pbkdf2 310000 rounds ours %.1f ms, openssl direct %.1f ms, ratio %.3f\n", ours, direct,
                ratio(ours, direct));
    std::printf("summary: seal+write 1000 items %.1f ms, 10000 items %.1f ms (x%.2f); "
                "open+decode 1000 items %.1f ms, 10000 items %.1f ms (x%.2f); open/seal at 10000 items %.2f\n",
                seal1k, seal10k, ratio(seal10k, seal1k), open1k, open10k, ratio(open10k, open1k), ratio(open10k, seal10k));
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    benchmark::Shutdown();
    return 0;
}
