/*
 * Turns live snapshots of a mixer and a music player into JSON text and back. A sender passes its
 * values through make, which forces them into range, and then calls encode, which builds the JSON
 * with toJson and dumps it compactly. A reader calls decode, which parses the text and hands the
 * object to fromJson; that path does not go through make, so a reader must expect values outside
 * the ranges. The mixer snapshot nests one item per channel, and each item codes itself.
 */
#include "vornkit/suite/VornMediaLiveStatus.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

double clamp(double value, double low, double high)
{
    // NaN compares false with everything, so it would pass through max and min unchanged; it
    // becomes the lower bound instead.
    if (std::isnan(value)) {
        return low;
    }
    return std::min(std::max(value, low), high);
}

} // namespace

VornFaderAudioAppItem VornFaderAudioAppItem::make(VornFaderAudioAppItem values)
{
    values.volume = clamp(values.volume, 0, 2);
    // The negated test also catches NaN, which a plain rmsLevel < 0 would let through. There is no
    // upper limit: 1.5 stays 1.5.
    if (!(values.rmsLevel >= 0)) {
        values.rmsLevel = 0;
    }
    return values;
}

Json VornFaderAudioAppItem::toJson() const
{
    return Json {{"id", id},
                 {"bundleID", bundleID},
                 {"appName", appName},
                 {"isPlayingAudio", isPlayingAudio},
                 {"isMuted", isMuted},
                 {"volume", finite(volume, "volume")},
                 {"rmsLevel", finite(rmsLevel, "rmsLevel")}};
}

VornFaderAudioAppItem VornFaderAudioAppItem::fromJson(const Json& value)
{
    const Json& o = requireObject(value);
    return strictly({}, [&] {
        VornFaderAudioAppItem item;
        item.id = VornJson::requireString(o, "id");
        item.bundleID = VornJson::requireString(o, "bundleID");
        item.appName = VornJson::requireString(o, "appName");
        item.isPlayingAudio = VornJson::requireBool(o, "isPlayingAudio");
        item.isMuted = VornJson::requireBool(o, "isMuted");
        item.volume = VornJson::requireDouble(o, "volume");
        // JSON numbers are read as double, so the level is narrowed to the float the struct holds.
        item.rmsLevel = static_cast<float>(VornJson::requireDouble(o, "rmsLevel"));
        return item;
    });
}

VornFaderLiveStatus VornFaderLiveStatus::make(VornFaderLiveStatus values)
{
    // Only the master volume is adjusted here. The channels are kept as given, so each one needs
    // its own VornFaderAudioAppItem::make first.
    values.masterVolume = clamp(values.masterVolume, 0, 1);
    return values;
}

std::int64_t VornFaderLiveStatus::activePlayingCount() const
{
    // A channel that plays while muted is left out here but counted by mutedCount, which ignores
    // isPlayingAudio. With one channel playing, one playing but muted and one silent and muted,
    // this gives 1 and mutedCount gives 2.
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isPlayingAudio && !c.isMuted; });
}

std::int64_t VornFaderLiveStatus::mutedCount() const
{
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isMuted; });
}

bool VornFaderLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    // The qualified name is required: inside the class a bare isFresh finds this member first and
    // hides the shared function.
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
    // The explicit reference return type matters: with a deduced type the lambda would return a
    // copy of the whole array.
    const Json& list = strictly({}, [&]() -> const Json& { return VornJson::requireArray(o, "channels"); });
    for (const Json& element : list) {
        try {
            s.channels.push_back(VornFaderAudioAppItem::fromJson(element));
        } catch (const VornSuiteRecordError& e) {
            // Puts the parent key in front of the item's key, so a bad "volume" is reported as
            // "channels.volume". The position of the element in the array is not part of the key.
            fail("channels." + e.key(), e.problem());
        }
    }
    return s;
}

VornFaderLiveStatus VornFaderLiveStatus::decode(std::string_view json)
{
    return fromJson(parseObject(json));
}

VornTuneLiveStatus VornTuneLiveStatus::make(VornTuneLiveStatus values)
{
    // NaN is not below 0, so it survives this line and the next; progress has its own checks for
    // it.
    values.elapsedSeconds = values.elapsedSeconds < 0 ? 0 : values.elapsedSeconds;
    values.durationSeconds = values.durationSeconds < 0 ? 0 : values.durationSeconds;
    values.volume = clamp(values.volume, 0, 1);
    return values;
}

double VornTuneLiveStatus::progress() const
{
    // Written as a negation so that a NaN duration also ends here, before the division.
    if (!(durationSeconds > 0)) {
        return 0;
    }
    const double p = elapsedSeconds / durationSeconds;
    // The quotient is NaN when the elapsed time is NaN or when both times are infinite. Decoded
    // records can also hold a negative elapsed time, because fromJson does not clamp.
    if (std::isnan(p) || p < 0) {
        return 0;
    }
    // 90 of 360 seconds gives 0.25, while 400 of 360 is held at 1.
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
