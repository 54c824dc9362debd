/*
 * Codes the process snapshot through one field table instead of listing the keys separately for
 * each direction. encode runs toJson and dumps the result; decode parses the text and runs
 * fromJson, and both conversions read the same table.
 */
#include "vornkit/suite/VornReapLiveStatus.h"

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

const auto& reapLiveStatusFields()
{
    using VornJsonFields::field;
    using S = VornReapLiveStatus;
    // Each entry ties a JSON key to a member. A member missing here is neither written nor read,
    // so a new struct field needs an entry too. The table is a function-local static, built once
    // on the first call and then shared.
    static const auto table = VornJsonFields::table<S>(
        "", field("timestamp", &S::timestamp), field("senderPID", &S::senderPID),
        field("totalProcessCount", &S::totalProcessCount), field("unresponsiveCount", &S::unresponsiveCount),
        field("problematicCount", &S::problematicCount), field("unresponsiveAppNames", &S::unresponsiveAppNames),
        field("memoryLeakCount", &S::memoryLeakCount), field("autoFrozenPIDs", &S::autoFrozenPIDs),
        field("activeFocusProfileName", &S::activeFocusProfileName),
        field("reclaimedFocusBytes", &S::reclaimedFocusBytes), field("listeningPortCount", &S::listeningPortCount));
    return table;
}

} // namespace

bool VornReapLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornReapLiveStatus::toJson() const
{
    return encodeFields(*this, reapLiveStatusFields());
}

std::string VornReapLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornReapLiveStatus VornReapLiveStatus::fromJson(const Json& value)
{
    return decodeFields(value, reapLiveStatusFields());
}

VornReapLiveStatus VornReapLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
