/*
 * Carries the player's snapshot to compact JSON text and back, and derives the played share and
 * the freshness from it. One field table serves both directions, so a key added there is written
 * and read alike. fromJson() does not call make(), which is why progress() does its own range
 * checks.
 */
#include "vornkit/suite/VornTuneLiveStatus.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

const auto& tuneLiveStatusFields()
{
    using VornJsonFields::field;
    using S = VornTuneLiveStatus;
    // Built on the first call and then shared by every encode and decode.
    static const auto table = VornJsonFields::table<S>(
        "", field("timestamp", &S::timestamp), field("senderPID", &S::senderPID), field("title", &S::title),
        field("artist", &S::artist), field("album", &S::album), field("qualityBadge", &S::qualityBadge),
        field("isPlaying", &S::isPlaying), field("elapsedSeconds", &S::elapsedSeconds),
        field("durationSeconds", &S::durationSeconds), field("volume", &S::volume));
    return table;
}

} // namespace

VornTuneLiveStatus VornTuneLiveStatus::make(VornTuneLiveStatus values)
{
    values.elapsedSeconds = values.elapsedSeconds < 0 ? 0 : values.elapsedSeconds;
    values.durationSeconds = values.durationSeconds < 0 ? 0 : values.durationSeconds;
    values.volume = clampOrLow(values.volume, 0, 1);
    return values;
}

double VornTuneLiveStatus::progress() const
{
    // Written as a negation so that a NaN duration also ends here; `durationSeconds <= 0` would
    // let it through.
    if (!(durationSeconds > 0)) {
        return 0;
    }
    const double p = elapsedSeconds / durationSeconds;
    if (std::isnan(p) || p < 0) {
        return 0;
    }
    // 90 s of 180 s gives 0.5; 200 s of 180 s stops at 1.
    return p >= 1 ? 1 : p;
}

bool VornTuneLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornTuneLiveStatus::toJson() const
{
    return encodeFields(*this, tuneLiveStatusFields());
}

std::string VornTuneLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornTuneLiveStatus VornTuneLiveStatus::fromJson(const Json& value)
{
    return decodeFields(value, tuneLiveStatusFields());
}

VornTuneLiveStatus VornTuneLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
