#include "vornkit/suite/VornTuneLiveStatus.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

VornTuneLiveStatus VornTuneLiveStatus::make(VornTuneLiveStatus values)
{
    values.elapsedSeconds = values.elapsedSeconds < 0 ? 0 : values.elapsedSeconds;
    values.durationSeconds = values.durationSeconds < 0 ? 0 : values.durationSeconds;
    values.volume = clampOrLow(values.volume, 0, 1);
    return values;
}

double VornTuneLiveStatus::progress() const
{
    if (!(durationSeconds > 0)) {
        return 0;
    }
    const double p = elapsedSeconds / durationSeconds;
    if (std::isnan(p) || p < 0) {
        return 0;
    }
    return p >= 1 ? 1 : p;
}

bool VornTuneLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornTuneLiveStatus::toJson() const
{
    return Json {{"timestamp", dateText(timestamp)},
                 {"senderPID", senderPID},
                 {"title", title},
                 {"artist", artist},
                 {"album", album},
                 {"qualityBadge", qualityBadge},
                 {"isPlaying", isPlaying},
                 {"elapsedSeconds", finite(elapsedSeconds, "elapsedSeconds")},
                 {"durationSeconds", finite(durationSeconds, "durationSeconds")},
                 {"volume", finite(volume, "volume")}};
}

std::string VornTuneLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornTuneLiveStatus VornTuneLiveStatus::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    return strictly({}, [&] {
        VornTuneLiveStatus s;
        s.timestamp = requireDate(o, "timestamp");
        s.senderPID = requireInt32(o, "senderPID");
        s.title = VornJson::requireString(o, "title");
        s.artist = VornJson::requireString(o, "artist");
        s.album = VornJson::requireString(o, "album");
        s.qualityBadge = VornJson::requireString(o, "qualityBadge");
        s.isPlaying = VornJson::requireBool(o, "isPlaying");
        s.elapsedSeconds = VornJson::requireDouble(o, "elapsedSeconds");
        s.durationSeconds = VornJson::requireDouble(o, "durationSeconds");
        s.volume = VornJson::requireDouble(o, "volume");
        return s;
    });
}

VornTuneLiveStatus VornTuneLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
