// Live-status snapshots come from other processes: every record decoder either reads the input or gives
// VornSuiteRecordError, and a record read back is encoded again (or refused with the same error type).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vornkit/suite/VornAgendaLiveStatus.h"
#include "vornkit/suite/VornCalmLiveStatus.h"
#include "vornkit/suite/VornHeapLiveStatus.h"
#include "vornkit/suite/VornFaderLiveStatus.h"
#include "vornkit/suite/VornTuneLiveStatus.h"
#include "vornkit/suite/VornGaugeLiveStatus.h"
#include "vornkit/suite/VornReapLiveStatus.h"
#include "vornkit/suite/VornSuiteRecordError.h"
#include "vornkit/suite/VornVirtualMemorySummary.h"

namespace {

// One text is offered to seven record decoders in turn through tryRecord, then decoded once more
// by trySummary to feed the memory summary's texts and totals. Results are dropped: the check is
// that no exception other than VornSuiteRecordError gets out.
template <class Record>
void tryRecord(std::string_view text)
{
    try {
        // The second decode reads what encode just wrote, and a refusal there ends in the same
        // handler as a refused input. The two records are not compared, so a value changed on the
        // way goes unnoticed here.
        const Record record = Record::decode(text);
        (void)Record::decode(record.encode());
    } catch (const VornSuiteRecordError&) {
    }
}

void trySummary(std::string_view text)
{
    try {
        const auto heap = VornHeapLiveStatus::decode(text);
        // The summary is filled from a decoded record, so its calculations meet only figures the
        // decoder lets through. The copying comes before the calls below; a field left out would
        // keep its initial value and the input would no longer vary it.
        VornVirtualMemorySummary summary;
        summary.swapTotalBytes = heap.swapTotalBytes;
        summary.swapUsedBytes = heap.swapUsedBytes;
        summary.activeDiskPoolCount = heap.activeDiskPoolCount;
        summary.diskPoolVirtualBytes = heap.diskPoolVirtualBytes;
        summary.diskPoolActualDiskBytes = heap.diskPoolActualDiskBytes;
        summary.mountedSparseDiskCount = heap.mountedSparseDiskCount;
        summary.sparseDiskVirtualBytes = heap.sparseDiskVirtualBytes;
        summary.sparseDiskActualBytes = heap.sparseDiskActualBytes;
        summary.mountedRAMDiskCount = heap.mountedRAMDiskCount;
        summary.ramDiskTotalBytes = heap.ramDiskTotalBytes;
        summary.physicalTotalBytes = heap.physicalTotalBytes;
        summary.physicalUsedBytes = heap.physicalUsedBytes;
        (void)summary.compactBadgeText();
        (void)summary.compactVirtualUsedToken();
        (void)summary.virtualSpaceUsageText();
        (void)summary.totalEffectiveMemoryCapacityBytes();
        (void)summary.totalEffectiveUsedBytes();
        (void)summary.virtualUsedPercent();
        (void)heap.totalVirtualPoolCapacityBytes();
        (void)heap.totalVirtualDiskActualBytes();
    } catch (const VornSuiteRecordError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Each call catches its own refusal, so text that one record type rejects still reaches the
    // next.
    tryRecord<VornHeapLiveStatus>(text);
    tryRecord<VornGaugeLiveStatus>(text);
    tryRecord<VornReapLiveStatus>(text);
    tryRecord<VornFaderLiveStatus>(text);
    tryRecord<VornTuneLiveStatus>(text);
    tryRecord<VornCalmLiveStatus>(text);
    tryRecord<VornAgendaLiveStatus>(text);
    trySummary(text);
    return 0;
}
