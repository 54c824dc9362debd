/*
 * Converts the memory app's snapshot to and from compact JSON and adds up its two kinds of virtual
 * disk. The field table is the one place that ties keys to members, and both directions read it.
 * Decoding returns the fields without a clamping step, so the totals have to cope with extreme
 * values themselves.
 */
#include "vornkit/suite/VornHeapLiveStatus.h"

#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"
#include "vornkit/utilities/VornSaturatingAdd.h"

using namespace VornSuiteRecordCoding;

namespace {

// Lists inherited members beside the struct's own. From the disk pool count to the reclaimed bytes
// they come from VornVirtualExpansionFigures, and for those &S::name has the type of a pointer to
// a member of that base.
const auto& heapLiveStatusFields()
{
    using VornJsonFields::field;
    using S = VornHeapLiveStatus;
    static const auto table = VornJsonFields::table<S>(
        "", field("timestamp", &S::timestamp), field("senderPID", &S::senderPID),
        field("physicalTotalBytes", &S::physicalTotalBytes), field("physicalUsedBytes", &S::physicalUsedBytes),
        field("compressedBytes", &S::compressedBytes), field("usedPercent", &S::usedPercent),
        field("swapTotalBytes", &S::swapTotalBytes), field("swapUsedBytes", &S::swapUsedBytes),
        field("swapFileCount", &S::swapFileCount), field("swapEncrypted", &S::swapEncrypted),
        field("pressureLevel", &S::pressureLevel), field("healthScore", &S::healthScore),
        field("activeDiskPoolCount", &S::activeDiskPoolCount), field("diskPoolVirtualBytes", &S::diskPoolVirtualBytes),
        field("diskPoolActualDiskBytes", &S::diskPoolActualDiskBytes), field("diskPoolNames", &S::diskPoolNames),
        field("mountedSparseDiskCount", &S::mountedSparseDiskCount),
        field("sparseDiskVirtualBytes", &S::sparseDiskVirtualBytes),
        field("sparseDiskActualBytes", &S::sparseDiskActualBytes), field("sparseDiskNames", &S::sparseDiskNames),
        field("mountedRAMDiskCount", &S::mountedRAMDiskCount), field("ramDiskTotalBytes", &S::ramDiskTotalBytes),
        field("ramDiskNames", &S::ramDiskNames), field("frozenAppCount", &S::frozenAppCount),
        field("frozenPIDs", &S::frozenPIDs), field("reclaimedFromFrozenBytes", &S::reclaimedFromFrozenBytes),
        field("offloadProgress", &S::offloadProgress));
    return table;
}

} // namespace

std::int64_t VornHeapLiveStatus::totalVirtualPoolCapacityBytes() const
{
    // A plain + could overflow on counts near the int64 limit, which is undefined behaviour. Here
    // the maximum plus 1 stays at the maximum.
    return vornSaturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes);
}

std::int64_t VornHeapLiveStatus::totalVirtualDiskActualBytes() const
{
    // Adds the space really taken on disk, whereas the capacity above adds the virtual sizes.
    return vornSaturatingAdd(diskPoolActualDiskBytes, sparseDiskActualBytes);
}

bool VornHeapLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornHeapLiveStatus::toJson() const
{
    return encodeFields(*this, heapLiveStatusFields());
}

std::string VornHeapLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornHeapLiveStatus VornHeapLiveStatus::fromJson(const Json& value)
{
    return decodeFields(value, heapLiveStatusFields());
}

VornHeapLiveStatus VornHeapLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
