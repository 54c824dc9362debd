/*
 * Turns a mixer snapshot into compact JSON and back, and derives two counts from its channels. One
 * field table serves both directions, so toJson and fromJson work from the same keys. Text goes
 * through parseObject and then fromJson, which does not call make.
 */
#include "vornkit/suite/VornFaderLiveStatus.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

const auto& faderLiveStatusFields()
{
    using VornJsonFields::field;
    using S = VornFaderLiveStatus;
    static const auto table = VornJsonFields::table<S>(
        "", field("timestamp", &S::timestamp), field("senderPID", &S::senderPID),
        field("masterVolume", &S::masterVolume), field("outputDeviceName", &S::outputDeviceName),
        field("channels", &S::channels));
    return table;
}

} // namespace

VornFaderLiveStatus VornFaderLiveStatus::make(VornFaderLiveStatus values)
{
    // Only the volume is adjusted: 1.4 becomes 1 and -0.2 becomes 0.
    values.masterVolume = clampOrLow(values.masterVolume, 0, 1);
    return values;
}

std::int64_t VornFaderLiveStatus::activePlayingCount() const
{
    // A muted channel that is still playing is left to mutedCount, so no channel is in both
    // counts.
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isPlayingAudio && !c.isMuted; });
}

std::int64_t VornFaderLiveStatus::mutedCount() const
{
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isMuted; });
}

bool VornFaderLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    // The qualifier is needed because the member isFresh hides the namespace function inside this
    // class.
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

Json VornFaderLiveStatus::toJson() const
{
    return encodeFields(*this, faderLiveStatusFields());
}

std::string VornFaderLiveStatus::encode() const
{
    return VornJson::dumpCompact(toJson());
}

VornFaderLiveStatus VornFaderLiveStatus::fromJson(const Json& value)
{
    return decodeFields(value, faderLiveStatusFields());
}

VornFaderLiveStatus VornFaderLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}
