#include "vornkit/suite/VornFaderLiveStatus.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

VornFaderLiveStatus VornFaderLiveStatus::make(VornFaderLiveStatus values)
{
    values.masterVolume = clampOrLow(values.masterVolume, 0, 1);
    return values;
}

std::int64_t VornFaderLiveStatus::activePlayingCount() const
{
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isPlayingAudio && !c.isMuted; });
}

std::int64_t VornFaderLiveStatus::mutedCount() const
{
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isMuted; });
}

bool VornFaderLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornFaderLiveStatus::toJson() const
{
    Json list = Json::array();
    for (const auto& channel : channels) {
        list.push_back(channel.toJson());
    }
    return Json {{"timestamp", dateText(timestamp)},
                 {"senderPID", senderPID},
                 {"masterVolume", finite(masterVolume, "masterVolume")},
                 {"outputDeviceName", outputDeviceName},
                 {"channels", std::move(list)}};
}

std::string VornFaderLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornFaderLiveStatus VornFaderLiveStatus::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    VornFaderLiveStatus s;
    s.timestamp = requireDate(o, "timestamp");
    s.senderPID = requireInt32(o, "senderPID");
    s.masterVolume = strictly({}, [&] { return VornJson::requireDouble(o, "masterVolume"); });
    s.outputDeviceName = strictly({}, [&] { return VornJson::requireString(o, "outputDeviceName"); });
    const Json& list = strictly({}, [&]() -> const Json& { return VornJson::requireArray(o, "channels"); });
    for (const Json& element : list) {
        try {
            s.channels.push_back(VornFaderAudioAppItem::fromJson(element));
        } catch (const VornSuiteRecordError& e) {
            fail("channels." + e.key(), e.problem());
        }
    }
    return s;
}

VornFaderLiveStatus VornFaderLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
