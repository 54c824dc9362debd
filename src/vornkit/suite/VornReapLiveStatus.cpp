#include "vornkit/suite/VornReapLiveStatus.h"

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

bool VornReapLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornReapLiveStatus::toJson() const
{
    Json o {{"timestamp", dateText(timestamp)},
            {"senderPID", senderPID},
            {"totalProcessCount", totalProcessCount},
            {"unresponsiveCount", unresponsiveCount},
            {"problematicCount", problematicCount},
            {"unresponsiveAppNames", unresponsiveAppNames},
            {"memoryLeakCount", memoryLeakCount},
            {"autoFrozenPIDs", autoFrozenPIDs},
            {"reclaimedFocusBytes", reclaimedFocusBytes},
            {"listeningPortCount", listeningPortCount}};
    putOptional(o, "activeFocusProfileName", activeFocusProfileName);
    return o;
}

std::string VornReapLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornReapLiveStatus VornReapLiveStatus::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    return strictly({}, [&] {
        VornReapLiveStatus s;
        s.timestamp = requireDate(o, "timestamp");
        s.senderPID = requireInt32(o, "senderPID");
        s.totalProcessCount = VornJson::requireInt64(o, "totalProcessCount");
        s.unresponsiveCount = VornJson::requireInt64(o, "unresponsiveCount");
        s.problematicCount = VornJson::requireInt64(o, "problematicCount");
        s.unresponsiveAppNames = requireStringArray(o, "unresponsiveAppNames");
        s.memoryLeakCount = VornJson::requireInt64(o, "memoryLeakCount");
        s.autoFrozenPIDs = requireInt32Array(o, "autoFrozenPIDs");
        s.activeFocusProfileName = VornJson::optionalString(o, "activeFocusProfileName");
        s.reclaimedFocusBytes = VornJson::requireInt64(o, "reclaimedFocusBytes");
        s.listeningPortCount = VornJson::requireInt64(o, "listeningPortCount");
        return s;
    });
}

VornReapLiveStatus VornReapLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
