#include <chrono>
#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchClocks.h"
#include "BenchSources.h"
#include "BenchVaultItems.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"
#include "kelo/core/models/VaultDocument.h"

// The Didezoriro audit over a 100,000-item vault, in this thread's CPU time: the whole audit a fresh session makes
// after an unlock, and the audit the same session makes after a save that changed one item, which is what each
// save of a large vault waits behind.
namespace {

constexpr int largeItemCount = 100'000;
constexpr std::int64_t staleDays = 180;

const VaultDocument& largeDocument()
{
    static const VaultDocument document = [] {
        VaultDocument made;
        const auto now = std::chrono::floor<std::chrono::seconds>(BenchSources::clock().now());
        made.items.reserve(largeItemCount);
        for (int i = 0; i < largeItemCount; ++i) {
            made.items.push_back(BenchVaultItems::item(i, now));
        }
        return made;
    }();
    return document;
}

void BM_DidezoriroFullAudit(benchmark::State& state)
{
    const VaultDocument& document = largeDocument();
    double cpu = 0;
    for (auto _ : state) {
        const double start = BenchClocks::threadCPUMilliseconds();
        VaultDidezoriroAuditor::Session session;
        VaultDidezoriroReport report =
            session.audit(document, {}, BenchSources::clock().now(), staleDays, "UTC", BenchSources::random());
        cpu += BenchClocks::threadCPUMilliseconds() - start;
        benchmark::DoNotOptimize(report.healthScore);
    }
    state.counters["full_audit_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DidezoriroFullAudit)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each round edits a different item as the editor saves it, then audits again with the session of the unlock.
void BM_DidezoriroAuditAfterEdit(benchmark::State& state)
{
    VaultDocument document = largeDocument();
    VaultDidezoriroAuditor::Session session;
    benchmark::DoNotOptimize(
        session.audit(document, {}, BenchSources::clock().now(), staleDays, "UTC", BenchSources::random()));
    double cpu = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        VaultItem& item = document.items[next];
        item = BenchVaultItems::edited(item);
        next = (next + 7919) % document.items.size();
        const double start = BenchClocks::threadCPUMilliseconds();
        VaultDidezoriroReport report =
            session.audit(document, {}, BenchSources::clock().now(), staleDays, "UTC", BenchSources::random());
        cpu += BenchClocks::threadCPUMilliseconds() - start;
        benchmark::DoNotOptimize(report.healthScore);
    }
    state.counters["audit_after_edit_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DidezoriroAuditAfterEdit)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
