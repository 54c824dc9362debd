/*
 * Builds activity tiles and converts them to and from compact JSON. New tiles go through make,
 * which fills in the symbol and limits the progress; decoded ones skip it. The tone is stored as a
 * name, through a codec that uses the same name list as the public lookups.
 */
#include "vornkit/suite/VornLiveActivityTile.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {
// The order must match the Tone enumerators, as both lookups convert between index and enumerator.
constexpr std::array<std::string_view, 5> toneNames {"neutral", "active", "success", "warning", "danger"};
}

// Has to stand before any code that instantiates the codec for Tone, because a later
// specialisation would be ill-formed.
template <>
struct VornJsonFields::Codec<VornLiveActivityTile::Tone> {
    static Json write(VornLiveActivityTile::Tone tone, std::string_view)
    {
        return std::string(VornLiveActivityTile::toneRawValue(tone));
    }
    static VornLiveActivityTile::Tone read(const Json& value, std::string_view key)
    {
        const auto tone = VornLiveActivityTile::toneFromRaw(VornJson::asString(value, key));
        // An unknown name is an error that carries its key, not a silent fall back to neutral.
        if (!tone) {
            throw VornJson::Error(std::string(key), "unknown tone");
        }
        return *tone;
    }
};

namespace {

const auto& liveActivityTileFields()
{
    using VornJsonFields::field;
    using T = VornLiveActivityTile;
    static const auto table = VornJsonFields::table<T>(
        "", field("app", &T::app), field("timestamp", &T::timestamp), field("senderPID", &T::senderPID),
        field("titleEN", &T::titleEN), field("titleTR", &T::titleTR), field("primaryMetric", &T::primaryMetric),
        field("secondaryMetric", &T::secondaryMetric), field("progress", &T::progress),
        field("symbolName", &T::symbolName), field("priority", &T::priority), field("tone", &T::tone));
    return table;
}

} // namespace

VornLiveActivityTile VornLiveActivityTile::make(Parts parts)
{
    std::optional<double> progress = parts.progress;
    if (progress) {
        // NaN is tested first because std::clamp would return it unchanged. An absent progress
        // stays absent and does not become 0.
        progress = std::isnan(*progress) ? 0.0 : std::clamp(*progress, 0.0, 1.0);
    }
    // Presence decides, so an empty string given as the symbol is kept.
    std::string symbolName =
        parts.symbolName ? std::move(*parts.symbolName) : std::string(VornSuiteApps::symbolName(parts.app));
    // Designated initialisers must follow the declaration order, hence tone before priority.
    return {.app = parts.app,
            .timestamp = parts.timestamp,
            .senderPID = parts.senderPID,
            .titleEN = std::move(parts.titleEN),
            .titleTR = std::move(parts.titleTR),
            .primaryMetric = std::move(parts.primaryMetric),
            .secondaryMetric = std::move(parts.secondaryMetric),
            .progress = progress,
            .symbolName = std::move(symbolName),
            .tone = parts.tone,
            .priority = parts.priority};
}

bool VornLiveActivityTile::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

std::string_view VornLiveActivityTile::toneRawValue(Tone tone)
{
    // at() throws std::out_of_range for a value cast from outside the enumerators.
    return toneNames.at(static_cast<std::size_t>(tone));
}

std::optional<VornLiveActivityTile::Tone> VornLiveActivityTile::toneFromRaw(std::string_view raw)
{
    // The match is exact, so "Active" with a capital finds nothing.
    for (std::size_t i = 0; i < toneNames.size(); ++i) {
        if (toneNames[i] == raw) {
            return static_cast<Tone>(i);
        }
    }
    return std::nullopt;
}

std::string VornLiveActivityTile::encode() const
{
    return VornJson::dumpCompact(encodeFields(*this, liveActivityTileFields()));
}

VornLiveActivityTile VornLiveActivityTile::decode(std::string_view json)
{
    // The fields come straight from the table, so a stored progress of 1.5 is not limited here.
    return decodeFields(parseObject(json), liveActivityTileFields());
}
