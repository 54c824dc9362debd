/*
 * Converts the system monitor's snapshot to and from compact JSON and picks one temperature to
 * stand for the machine. A single field table drives encoding and decoding, so a new member has to
 * be added there to be stored. Nothing here clamps the readings.
 */
#include "vornkit/suite/VornGaugeLiveStatus.h"

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

// The table is built on the first call and shared afterwards; initialising a local static is
// thread-safe.
const auto& gaugeLiveStatusFields()
{
    using VornJsonFields::field;
    using S = VornGaugeLiveStatus;
    static const auto table = VornJsonFields::table<S>(
        "", field("timestamp", &S::timestamp), field("senderPID", &S::senderPID),
        field("cpuTotalPercent", &S::cpuTotalPercent), field("gpuTotalPercent", &S::gpuTotalPercent),
        field("memoryUsedPercent", &S::memoryUsedPercent), field("swapUsedBytes", &S::swapUsedBytes),
        field("cpuTempCelsius", &S::cpuTempCelsius), field("gpuTempCelsius", &S::gpuTempCelsius),
        field("socTempCelsius", &S::socTempCelsius), field("fanMaxRPM", &S::fanMaxRPM),
        field("systemWatts", &S::systemWatts), field("healthScore", &S::healthScore),
        field("thermalState", &S::thermalState), field("nvmeHealthPercent", &S::nvmeHealthPercent));
    return table;
}

} // namespace

std::optional<double> VornGaugeLiveStatus::headlineTempCelsius() const
{
    // Presence decides, not the value: a processor reading of 0 is returned even when the
    // system-on-chip reports 55.
    if (cpuTempCelsius) {
        return cpuTempCelsius;
    }
    if (socTempCelsius) {
        return socTempCelsius;
    }
    // The result is empty only when all three sensors gave no reading.
    return gpuTempCelsius;
}

bool VornGaugeLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornGaugeLiveStatus::toJson() const
{
    return encodeFields(*this, gaugeLiveStatusFields());
}

std::string VornGaugeLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornGaugeLiveStatus VornGaugeLiveStatus::fromJson(const Json& value)
{
    return decodeFields(value, gaugeLiveStatusFields());
}

VornGaugeLiveStatus VornGaugeLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
