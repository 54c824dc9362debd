#include "vornkit/suite/VornGaugeLiveStatus.h"

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

std::optional<double> VornGaugeLiveStatus::headlineTempCelsius() const
{
    if (cpuTempCelsius) {
        return cpuTempCelsius;
    }
    if (socTempCelsius) {
        return socTempCelsius;
    }
    return gpuTempCelsius;
}

bool VornGaugeLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornGaugeLiveStatus::toJson() const
{
    Json o {{"timestamp", dateText(timestamp)},
            {"senderPID", senderPID},
            {"cpuTotalPercent", finite(cpuTotalPercent, "cpuTotalPercent")},
            {"gpuTotalPercent", finite(gpuTotalPercent, "gpuTotalPercent")},
            {"memoryUsedPercent", finite(memoryUsedPercent, "memoryUsedPercent")},
            {"swapUsedBytes", swapUsedBytes},
            {"healthScore", healthScore},
            {"thermalState", thermalState}};
    putOptional(o, "cpuTempCelsius", cpuTempCelsius);
    putOptional(o, "gpuTempCelsius", gpuTempCelsius);
    putOptional(o, "socTempCelsius", socTempCelsius);
    putOptional(o, "fanMaxRPM", fanMaxRPM);
    putOptional(o, "systemWatts", systemWatts);
    putOptional(o, "nvmeHealthPercent", nvmeHealthPercent);
    return o;
}

std::string VornGaugeLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornGaugeLiveStatus VornGaugeLiveStatus::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    return strictly({}, [&] {
        VornGaugeLiveStatus s;
        s.timestamp = requireDate(o, "timestamp");
        s.senderPID = requireInt32(o, "senderPID");
        s.cpuTotalPercent = VornJson::requireDouble(o, "cpuTotalPercent");
        s.gpuTotalPercent = VornJson::requireDouble(o, "gpuTotalPercent");
        s.memoryUsedPercent = VornJson::requireDouble(o, "memoryUsedPercent");
        s.swapUsedBytes = VornJson::requireInt64(o, "swapUsedBytes");
        s.cpuTempCelsius = VornJson::optionalDouble(o, "cpuTempCelsius");
        s.gpuTempCelsius = VornJson::optionalDouble(o, "gpuTempCelsius");
        s.socTempCelsius = VornJson::optionalDouble(o, "socTempCelsius");
        s.fanMaxRPM = VornJson::optionalInt64(o, "fanMaxRPM");
        s.systemWatts = VornJson::optionalDouble(o, "systemWatts");
        s.healthScore = VornJson::requireInt64(o, "healthScore");
        s.thermalState = VornJson::requireString(o, "thermalState");
        s.nvmeHealthPercent = VornJson::optionalInt64(o, "nvmeHealthPercent");
        return s;
    });
}

VornGaugeLiveStatus VornGaugeLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
