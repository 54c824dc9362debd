// Key derivation at the default round count against OpenSSL called directly (A: OpenSSL, B: ours), whole-vault
// save and open for 1,000, 10,000 and 100,000 realistic items, and `vornkelo list` as a whole process on the
// 10,000-item vault at the default rounds (C), with its peak memory. Summary lines at the end give the ratios.
#include <openssl/evp.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornUUID.h"

#include "BenchChildLauncher.h"

namespace {

// Shared by the derivation benchmarks, the saved vaults and the environment of the `vornkelo list`
// child. A vault saved with one value and opened with another would not open, so keep this the
// single source.
constexpr std::string_view password = "correct horse battery staple";
// The save and open benchmarks use the engine's lowest round count, which leaves more of their
// time to the vault work itself. BM_DeriveKeyStoreRounds must run at this same count, because main
// subtracts its time from the open times.
constexpr std::uint32_t storeRounds = VaultCryptoEngine::minimumKDFRounds;
// Fixed, so that the engine and OpenSSL derive from identical input and their times compare equal
// work.
const std::vector<std::uint8_t> salt(32, 0x5A);

// Builds the mix in blocks of ten: i % 10 from 0 to 5 gives a login, 6 and 7 an environment
// secret, 8 and 9 a database. For 10,000 items that is 6,000 logins, 2,000 environment secrets and
// 2,000 databases. The index goes into names and most values, so the items are not copies of one
// another.
VaultDocument realisticDocument(std::size_t itemCount)
{
    // A constant stamp for the document and the password history. The items themselves are created
    // with the bench clock instead.
    const auto now = std::chrono::sys_seconds(std::chrono::seconds(1'760'000'000));
    VaultDocument document{VaultDocument::currentSchemaVersion, "Bench", now, now, {}, {"Personal", "Work", "Infra"}};
    document.items.reserve(itemCount);
    for (std::size_t i = 0; i < itemCount; ++i) {
        const std::string n = std::to_string(i);
        const std::size_t kind = i % 10;
        if (kind < 6) {
            VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Service account " + n,
                                                SecretEnvironment::personal, BenchSources::clock(), BenchSources::random());
            item.username = "user" + n + "@example.com";
            item.password = "Tr0ub4dor&3-" + n + "-xK9!vQ2#mP7$";
            item.url = "https://service" + n + ".example.com/login";
            item.notes = "Recovery codes are in the safe. Rotated quarterly.";
            item.tags = {"work", "sso"};
            // The index is tested over all kinds, not just logins. Among items 0 to 29 it picks 0,
            // 3, 12, 15, 21 and 24, so a third of the 18 logins there carry a one-time-password
            // URI.
            if (i % 3 == 0) {
                item.totpURI = "otpauth://totp/Example:user" + n + "?secret=JBFHX9CSUMMI2IFV&issuer=Example";
            }
            // Three old passwords per login add 18,000 nested entries to a 10,000-item document,
            // so nested lists weigh in the figures as well as top-level items.
            for (int h = 0; h < 3; ++h) {
                item.passwordHistory.push_back(PasswordHistoryEntry{VornUUID::random(BenchSources::random()),
                                                                    "old-password-" + std::to_string(h), now});
            }
            document.items.push_back(std::move(item));
        } else if (kind < 8) {
            VaultItem item = VaultItem::makeNew(VaultItemKind::envSecret, "service-" + n + " .env",
                                                SecretEnvironment::production, BenchSources::clock(), BenchSources::random());
            for (int e = 0; e < 6; ++e) {
                // Entries 0, 2 and 4 get the flag set and only entry 0 has a note, so both values
                // of the flag and both empty and filled notes are present.
                item.envEntries.push_back(EnvEntry{VornUUID::random(BenchSources::random()), "VAR_" + std::to_string(e),
                                                   "value-" + n + "-" + std::to_string(e) + "-abcdef0123456789", e % 2 == 0,
                                                   e == 0 ? "primary credential" : ""});
            }
            document.items.push_back(std::move(item));
        } else {
            VaultItem item = VaultItem::makeNew(VaultItemKind::database, "db-" + n, SecretEnvironment::staging,
                                                BenchSources::clock(), BenchSources::random());
            item.database.edit().host = "db" + n + ".internal.example";
            item.database.edit().name = "orders_" + n;
            item.username = "app_" + n;
            item.password = "S3cure-db-pass-" + n;
            item.customFields.push_back(CustomSecretField{VornUUID::random(BenchSources::random()), "replica",
                                                          "db" + n + "-ro.internal.example", false});
            document.items.push_back(std::move(item));
        }
    }
    return document;
}

std::filesystem::path benchFolder()
{
    // A function-local static runs its initializer on the first call only, so later callers get
    // the same folder rather than a new one each.
    static const std::filesystem::path folder = [] {
        // Must be a writable array, not a pointer to a literal, because mkdtemp replaces the
        // XXXXXX in place.
        char pattern[] = "/tmp/vornkelo-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::filesystem::path(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

// Carries the peak from the list benchmark to main's summary, since RecordingReporter keeps times
// only. It stays 0 when that benchmark is filtered out.
double s_listPeakMiB = 0;

void BM_DeriveKeyOurs(benchmark::State& state)
{
    // The key buffer is created and destroyed inside the loop, so its allocation and release count
    // towards our time.
    for (auto _ : state) {
        VornSecureBuffer key =
            VaultCryptoEngine::detail::deriveKeyPrecomputed(password, salt, VaultCryptoEngine::defaultKDFRounds);
        benchmark::DoNotOptimize(key.data());
    }
}
// UseRealTime measures wall time and also appends "/real_time" to the name, which main needs for
// its lookup.
BENCHMARK(BM_DeriveKeyOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeriveKeyOpenSSLDirect(benchmark::State& state)
{
    // 32 bytes is exactly one SHA-256 output, so PBKDF2 computes a single block. A longer key
    // would repeat all the rounds for each further block and skew the comparison.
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
    const VaultStore store(benchFolder(), storeRounds, VaultStore::defaultMaxBackups,
                           VaultStore::Ports {BenchSources::clock(), BenchSources::random()});
    // Derived once, before timing starts, and passed to each save in place of the password.
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, storeRounds, BenchSources::random());
    const std::filesystem::path target = benchFolder() / ("seal-" + std::to_string(state.range(0)) + ".vornvault");
    for (auto _ : state) {
        store.saveVault(document, *key, target);
    }
    // Read after the loop, because the file exists only once a save has run. Throughput is
    // therefore counted in bytes on disk, not in the size of the document in memory.
    const auto bytes = static_cast<std::size_t>(std::filesystem::file_size(target));
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_SealAndWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenAndDecode(benchmark::State& state)
{
    const VaultDocument document = realisticDocument(static_cast<std::size_t>(state.range(0)));
    const VaultStore store(benchFolder(), storeRounds, VaultStore::defaultMaxBackups,
                           VaultStore::Ports {BenchSources::clock(), BenchSources::random()});
    const std::filesystem::path target = benchFolder() / ("open-" + std::to_string(state.range(0)) + ".vornvault");
    // Written once outside the timed loop. The opens below get the password rather than a ready
    // key, so each includes a derivation.
    store.saveVault(document, password, target);
    const auto bytes = static_cast<std::size_t>(std::filesystem::file_size(target));
    for (auto _ : state) {
        // The document goes out of scope at the end of each pass, so freeing its items is part of
        // the measured time.
        VaultDocument opened = store.loadVault(target, password);
        benchmark::DoNotOptimize(opened.items.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["kdf_rounds"] = storeRounds;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
// The minimum time becomes part of the name as "min_time:3.000". Changing it here means changing
// the lookups in main too.
BENCHMARK(BM_OpenAndDecode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The key derivation inside each open above, to take it out of the open and decode figures.
void BM_DeriveKeyStoreRounds(benchmark::State& state)
{
    for (auto _ : state) {
        VornSecureBuffer key = VaultCryptoEngine::detail::deriveKey(password, salt, storeRounds);
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(BM_DeriveKeyStoreRounds)->Unit(benchmark::kMillisecond)->UseRealTime();

// `vornkelo list` runs from a launcher forked before any benchmark allocates (see BenchChildLauncher).
std::filesystem::path listVault() { return benchFolder() / "list-10000.vornvault"; }

// main must call start before the benchmarks run and stop after them, as the list benchmark runs
// its children through this object.
BenchChildLauncher s_launcher;

// `vornkelo list` on 10,000 items at the default rounds, as a whole process; its peak resident memory and
// processor time come from wait4 in the launcher.
void BM_ListWholeProcessDefaultRounds(benchmark::State& state)
{
    // Saved at the default rounds, unlike the vaults above, so the child pays the full derivation
    // cost. This setup lies outside the timed loop.
    VaultStore(benchFolder(), VaultCryptoEngine::defaultKDFRounds, VaultStore::defaultMaxBackups,
               VaultStore::Ports {BenchSources::clock(), BenchSources::random()})
        .saveVault(realisticDocument(10000), password, listVault());
    const std::vector<std::string> arguments = {(std::filesystem::path(VORNKELO_BINARY_DIR) / "vornkelo-cli").string(),
                                                "list", "--vault", listVault().string()};
    // The child gets the password through its environment, and HOME points into the bench folder
    // instead of the user's own directory.
    const std::vector<std::string> environment = {"VORNKELO_MASTER_PASSWORD=" + std::string(password),
                                                  "HOME=" + benchFolder().string(), "LC_ALL=C.UTF-8"};
    long peakKiB = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        const std::optional<BenchChildRun> run = s_launcher.run(arguments, environment);
        if (!run) {
            // SkipWithError only marks the run as failed and does not leave the loop, hence the
            // break after it.
            state.SkipWithError("could not start vornkelo");
            break;
        }
        if (!run->succeeded()) {
            state.SkipWithError("vornkelo list failed");
            break;
        }
        // Linux reports ru_maxrss in KiB, and the highest run counts. Peaks of 30,000 and 31,744
        // KiB give 31,744 / 1024 = 31.0 MiB.
        peakKiB = std::max(peakKiB, run->usage.ru_maxrss);
        // Overwritten on each pass, so cpu_ms shows the last run, whereas the peak covers them
        // all.
        cpuSeconds = run->cpuMilliseconds() / 1e3;
    }
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["cpu_ms"] = cpuSeconds * 1000.0;
    s_listPeakMiB = static_cast<double>(peakKiB) / 1024.0;
}
// The fixed count shows up in the name as "iterations:5", which main's lookup repeats.
BENCHMARK(BM_ListWholeProcessDefaultRounds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps every run's time so the ratios can be printed after the table.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Aggregates such as mean and median arrive here too when repetitions are requested;
            // they are left out. A later run of the same name replaces the earlier one.
            if (run.run_type == Run::RT_Iteration) {
                // This is the time per iteration in the benchmark's own unit: five iterations
                // taking 2 s in total give 400. The value is in milliseconds only because each
                // benchmark here registers kMillisecond.
                m_milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0.0 for a name that was not recorded, whether filtered out or spelled differently
    // from its registration.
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
    // Before anything grows this process: the launcher's own size is the floor of every peak it reports.
    benchFolder();
    s_launcher.start();
    // Every open and decode then reuses memory the allocator already holds, whatever the vault's size, so the
    // figures for 1,000 to 100,000 items compare the decoding itself. Otherwise the largest vault alone gets fresh
    // pages from the system on every run, which on some virtual machines cost tens of microseconds each. A first
    // open in a fresh process, pages and all, is what C measures.
    mallopt(M_MMAP_MAX, 0);
    // Works together with the line above: large blocks now come from the heap, and this keeps the
    // freed top of the heap from going back to the system between opens.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    // Takes the library's own flags out of argv, so a filter given there decides which of the
    // lookups below find a time.
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.get("BM_DeriveKeyOurs/real_time");
    const double direct = reporter.get("BM_DeriveKeyOpenSSLDirect/real_time");
    const double seal1k = reporter.get("BM_SealAndWrite/1000/real_time");
    const double seal10k = reporter.get("BM_SealAndWrite/10000/real_time");
    const double open1k = reporter.get("BM_OpenAndDecode/1000/min_time:3.000/real_time");
    const double open10k = reporter.get("BM_OpenAndDecode/10000/min_time:3.000/real_time");
    const double open100k = reporter.get("BM_OpenAndDecode/100000/min_time:3.000/real_time");
    const double storeKDF = reporter.get("BM_DeriveKeyStoreRounds/real_time");
    const double list = reporter.get("BM_ListWholeProcessDefaultRounds/iterations:5/real_time");
    // A zero or negative divisor yields 0.0 instead of infinity. A printed ratio of 0.000 can thus
    // mean that a benchmark did not run.
    auto ratio = [](double a, double b) { return b > 0.0 ? a / b : 0.0; };
    // The round count is literal text here, while the benchmarks use defaultKDFRounds, so a change
    // to that constant needs a change to this string.
    std::printf("summary: pbkdf2 310000 rounds ours %.1f ms, openssl direct %.1f ms, ratio %.3f\n", ours, direct,
                ratio(ours, direct));
    std::printf("summary: seal+write 1000 items %.1f ms, 10000 items %.1f ms (x%.2f); "
                "open+decode 1000 items %.1f ms, 10000 items %.1f ms (x%.2f); open/seal at 10000 items %.2f\n",
                seal1k, seal10k, ratio(seal10k, seal1k), open1k, open10k, ratio(open10k, open1k), ratio(open10k, seal10k));
    // The limits are printed for the reader, not enforced: main returns 0 whatever the ratios are.
    // With A at 100 ms, B at 45 ms and C at 130 ms, the line shows 0.450 and 1.300.
    std::printf("summary: A openssl %.1f ms, B ours %.1f ms (B/A %.3f, must be <= 0.5), C vornkelo list %.1f ms "
                "(C/A %.3f, must be <= 1.5), peak memory of C %.1f MiB (must be <= 40)\n",
                direct, ours, ratio(ours, direct), list, ratio(list, direct), s_listPeakMiB);
    // The derivation costs the same at any vault size and would hide the growth. With opens of 60
    // and 420 ms and a derivation of 20 ms, the raw ratio is 7, but 400 / 40 gives the x10.00 of
    // the decoding.
    std::printf("summary: open+decode without the key derivation: 1000 items %.1f ms, 10000 items %.1f ms, "
                "100000 items %.1f ms (x%.2f for ten times the items)\n",
                open1k - storeKDF, open10k - storeKDF, open100k - storeKDF,
                ratio(open100k - storeKDF, open10k - storeKDF));
    s_launcher.stop();
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    benchmark::Shutdown();
    return 0;
}
