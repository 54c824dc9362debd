#include "vornkit/suite/VornHeapLiveStatus.h"

#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

std::int64_t int64(const Json& o, std::string_view key)
{
    return strictly({}, [&] { return VornJson::requireInt64(o, key); });
}
double number(const Json& o, std::string_view key)
{
    return strictly({}, [&] { return VornJson::requireDouble(o, key); });
}
bool flag(const Json& o, std::string_view key)
{
    return strictly({}, [&] { return VornJson::requireBool(o, key); });
}
std::string text(const Json& o, std::string_view key)
{
    return strictly({}, [&] { return VornJson::requireString(o, key); });
}
} // namespace

VornHeapOffloadLiveProgress VornHeapOffloadLiveProgress::make(VornHeapOffloadLiveProgress values)
{
    values.totalSteps = std::max<std::int64_t>(values.totalSteps, 1);
    if (std::isnan(values.fractionCompleted) || values.fractionCompleted < 0) {
        values.fractionCompleted = 0;
    } else if (values.fractionCompleted > 1) {
        values.fractionCompleted = 1;
    }
    return values;
}

Json VornHeapOffloadLiveProgress::toJson() const
{
    return Json {{"timestamp", dateText(timestamp)},
                 {"isRunning", isRunning},
                 {"isCompletedSummary", isCompletedSummary},
                 {"stepIndex", stepIndex},
                 {"totalSteps", totalSteps},
                 {"fractionCompleted", finite(fractionCompleted, "offloadProgress.fractionCompleted")},
                 {"phaseTitleEN", phaseTitleEN},
                 {"phaseTitleTR", phaseTitleTR},
                 {"detailEN", detailEN},
                 {"detailTR", detailTR},
                 {"allocatedBytes", allocatedBytes},
                 {"targetBytes", targetBytes},
                 {"frozenAppNames", frozenAppNames},
                 {"livePressure", livePressure}};
}

VornHeapOffloadLiveProgress VornHeapOffloadLiveProgress::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    VornHeapOffloadLiveProgress p;
    p.timestamp = requireDate(o, "timestamp");
    p.isRunning = flag(o, "isRunning");
    p.isCompletedSummary = flag(o, "isCompletedSummary");
    p.stepIndex = int64(o, "stepIndex");
    p.totalSteps = int64(o, "totalSteps");
    p.fractionCompleted = number(o, "fractionCompleted");
    p.phaseTitleEN = text(o, "phaseTitleEN");
    p.phaseTitleTR = text(o, "phaseTitleTR");
    p.detailEN = text(o, "detailEN");
    p.detailTR = text(o, "detailTR");
    p.allocatedBytes = int64(o, "allocatedBytes");
    p.targetBytes = int64(o, "targetBytes");
    p.frozenAppNames = requireStringArray(o, "frozenAppNames");
    p.livePressure = text(o, "livePressure");
    return p;
}

bool VornHeapLiveStatus::hasVirtualDiskExpansion() const
{
    return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

std::int64_t VornHeapLiveStatus::totalVirtualPoolCapacityBytes() const
{
    return saturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes);
}

std::int64_t VornHeapLiveStatus::totalVirtualDiskActualBytes() const
{
    return saturatingAdd(diskPoolActualDiskBytes, sparseDiskActualBytes);
}

bool VornHeapLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornHeapLiveStatus::toJson() const
{
    Json o {{"timestamp", dateText(timestamp)},
            {"senderPID", senderPID},
            {"physicalTotalBytes", physicalTotalBytes},
            {"physicalUsedBytes", physicalUsedBytes},
            {"compressedBytes", compressedBytes},
            {"usedPercent", finite(usedPercent, "usedPercent")},
            {"swapTotalBytes", swapTotalBytes},
            {"swapUsedBytes", swapUsedBytes},
            {"swapFileCount", swapFileCount},
            {"swapEncrypted", swapEncrypted},
            {"pressureLevel", pressureLevel},
            {"healthScore", healthScore},
            {"activeDiskPoolCount", activeDiskPoolCount},
            {"diskPoolVirtualBytes", diskPoolVirtualBytes},
            {"diskPoolActualDiskBytes", diskPoolActualDiskBytes},
            {"diskPoolNames", diskPoolNames},
            {"mountedSparseDiskCount", mountedSparseDiskCount},
            {"sparseDiskVirtualBytes", sparseDiskVirtualBytes},
            {"sparseDiskActualBytes", sparseDiskActualBytes},
            {"sparseDiskNames", sparseDiskNames},
            {"mountedRAMDiskCount", mountedRAMDiskCount},
            {"ramDiskTotalBytes", ramDiskTotalBytes},
            {"ramDiskNames", ramDiskNames},
            {"frozenAppCount", frozenAppCount},
            {"frozenPIDs", frozenPIDs},
            {"reclaimedFromFrozenBytes", reclaimedFromFrozenBytes}};
    if (offloadProgress) {
        o["offloadProgress"] = offloadProgress->toJson();
    }
    return o;
}

std::string VornHeapLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornHeapLiveStatus VornHeapLiveStatus::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    VornHeapLiveStatus s;
    s.timestamp = requireDate(o, "timestamp");
    s.senderPID = requireInt32(o, "senderPID");
    s.physicalTotalBytes = int64(o, "physicalTotalBytes");
    s.physicalUsedBytes = int64(o, "physicalUsedBytes");
    s.compressedBytes = int64(o, "compressedBytes");
    s.usedPercent = number(o, "usedPercent");
    s.swapTotalBytes = int64(o, "swapTotalBytes");
    s.swapUsedBytes = int64(o, "swapUsedBytes");
    s.swapFileCount = int64(o, "swapFileCount");
    s.swapEncrypted = flag(o, "swapEncrypted");
    s.pressureLevel = text(o, "pressureLevel");
    s.healthScore = int64(o, "healthScore");
    s.activeDiskPoolCount = int64(o, "activeDiskPoolCount");
    s.diskPoolVirtualBytes = int64(o, "diskPoolVirtualBytes");
    s.diskPoolActualDiskBytes = int64(o, "diskPoolActualDiskBytes");
    s.diskPoolNames = requireStringArray(o, "diskPoolNames");
    s.mountedSparseDiskCount = int64(o, "mountedSparseDiskCount");
    s.sparseDiskVirtualBytes = int64(o, "sparseDiskVirtualBytes");
    s.sparseDiskActualBytes = int64(o, "sparseDiskActualBytes");
    s.sparseDiskNames = requireStringArray(o, "sparseDiskNames");
    s.mountedRAMDiskCount = int64(o, "mountedRAMDiskCount");
    s.ramDiskTotalBytes = int64(o, "ramDiskTotalBytes");
    s.ramDiskNames = requireStringArray(o, "ramDiskNames");
    s.frozenAppCount = int64(o, "frozenAppCount");
    s.frozenPIDs = requireInt32Array(o, "frozenPIDs");
    s.reclaimedFromFrozenBytes = int64(o, "reclaimedFromFrozenBytes");
    if (VornJson::has(o, "offloadProgress")) {
        try {
            s.offloadProgress = VornHeapOffloadLiveProgress::fromJson(o.at("offloadProgress"));
        } catch (const VornSuiteRecordError& e) {
            fail("offloadProgress." + e.key(), e.problem());
        }
    }
    return s;
}

VornHeapLiveStatus VornHeapLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
