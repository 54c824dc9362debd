#include "vornkit/suite/VornHeapLiveStatus.h"

#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"
#include "vornkit/utilities/VornSaturatingAdd.h"

using namespace VornSuiteRecordCoding;

bool VornHeapLiveStatus::hasVirtualDiskExpansion() const
{
    return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

std::int64_t VornHeapLiveStatus::totalVirtualPoolCapacityBytes() const
{
    return vornSaturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes);
}

std::int64_t VornHeapLiveStatus::totalVirtualDiskActualBytes() const
{
    return vornSaturatingAdd(diskPoolActualDiskBytes, sparseDiskActualBytes);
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
    s.physicalTotalBytes = requireInt64(o, "physicalTotalBytes");
    s.physicalUsedBytes = requireInt64(o, "physicalUsedBytes");
    s.compressedBytes = requireInt64(o, "compressedBytes");
    s.usedPercent = requireDouble(o, "usedPercent");
    s.swapTotalBytes = requireInt64(o, "swapTotalBytes");
    s.swapUsedBytes = requireInt64(o, "swapUsedBytes");
    s.swapFileCount = requireInt64(o, "swapFileCount");
    s.swapEncrypted = requireBool(o, "swapEncrypted");
    s.pressureLevel = requireString(o, "pressureLevel");
    s.healthScore = requireInt64(o, "healthScore");
    s.activeDiskPoolCount = requireInt64(o, "activeDiskPoolCount");
    s.diskPoolVirtualBytes = requireInt64(o, "diskPoolVirtualBytes");
    s.diskPoolActualDiskBytes = requireInt64(o, "diskPoolActualDiskBytes");
    s.diskPoolNames = requireStringArray(o, "diskPoolNames");
    s.mountedSparseDiskCount = requireInt64(o, "mountedSparseDiskCount");
    s.sparseDiskVirtualBytes = requireInt64(o, "sparseDiskVirtualBytes");
    s.sparseDiskActualBytes = requireInt64(o, "sparseDiskActualBytes");
    s.sparseDiskNames = requireStringArray(o, "sparseDiskNames");
    s.mountedRAMDiskCount = requireInt64(o, "mountedRAMDiskCount");
    s.ramDiskTotalBytes = requireInt64(o, "ramDiskTotalBytes");
    s.ramDiskNames = requireStringArray(o, "ramDiskNames");
    s.frozenAppCount = requireInt64(o, "frozenAppCount");
    s.frozenPIDs = requireInt32Array(o, "frozenPIDs");
    s.reclaimedFromFrozenBytes = requireInt64(o, "reclaimedFromFrozenBytes");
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
