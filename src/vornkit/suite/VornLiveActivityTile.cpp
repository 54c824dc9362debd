#include "vornkit/suite/VornLiveActivityTile.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {
constexpr std::array<std::string_view, 5> toneNames {"neutral", "active", "success", "warning", "danger"};
}

VornLiveActivityTile VornLiveActivityTile::make(VornSuiteApp app, std::chrono::system_clock::time_point timestamp,
                                                std::int32_t senderPID, std::string titleEN, std::string titleTR,
                                                std::string primaryMetric, std::optional<std::string> secondaryMetric,
                                                std::optional<double> progress, std::optional<std::string> symbolName,
                                                Tone tone, std::int64_t priority)
{
    if (progress) {
        progress = std::isnan(*progress) ? 0.0 : std::clamp(*progress, 0.0, 1.0);
    }
    return {app, timestamp, senderPID, std::move(titleEN), std::move(titleTR), std::move(primaryMetric),
            std::move(secondaryMetric), progress,
            symbolName ? std::move(*symbolName) : std::string(VornSuiteApps::symbolName(app)), tone, priority};
}

bool VornLiveActivityTile::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const
{
    return VornSuiteRecordCoding::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

std::string_view VornLiveActivityTile::toneRawValue(Tone tone)
{
    return toneNames.at(static_cast<std::size_t>(tone));
}

std::optional<VornLiveActivityTile::Tone> VornLiveActivityTile::toneFromRaw(std::string_view raw)
{
    for (std::size_t i = 0; i < toneNames.size(); ++i) {
        if (toneNames[i] == raw) {
            return static_cast<Tone>(i);
        }
    }
    return std::nullopt;
}

std::string VornLiveActivityTile::encode() const
{
    Json o {{"app", std::string(VornSuiteApps::rawValue(app))},
            {"timestamp", dateText(timestamp)},
            {"senderPID", senderPID},
            {"titleEN", titleEN},
            {"titleTR", titleTR},
            {"primaryMetric", primaryMetric},
            {"symbolName", symbolName},
            {"tone", std::string(toneRawValue(tone))},
            {"priority", priority}};
    if (secondaryMetric) {
        o["secondaryMetric"] = *secondaryMetric;
    }
    if (progress) {
        o["progress"] = finite(*progress, "progress");
    }
    return VornJson::dumpCompact(o);
}

VornLiveActivityTile VornLiveActivityTile::decode(std::string_view json)
{
    const Json o = parseObject(json);
    VornLiveActivityTile tile;
    const auto app = VornSuiteApps::fromRaw(strictly({}, [&] { return VornJson::requireString(o, "app"); }));
    if (!app) {
        fail("app", "unknown app");
    }
    tile.app = *app;
    tile.timestamp = requireDate(o, "timestamp");
    tile.senderPID = requireInt32(o, "senderPID");
    strictly({}, [&] {
        tile.titleEN = VornJson::requireString(o, "titleEN");
        tile.titleTR = VornJson::requireString(o, "titleTR");
        tile.primaryMetric = VornJson::requireString(o, "primaryMetric");
        tile.secondaryMetric = VornJson::optionalString(o, "secondaryMetric");
        tile.progress = VornJson::optionalDouble(o, "progress");
        tile.symbolName = VornJson::requireString(o, "symbolName");
        tile.priority = VornJson::requireInt64(o, "priority");
        return 0;
    });
    const auto tone = toneFromRaw(strictly({}, [&] { return VornJson::requireString(o, "tone"); }));
    if (!tone) {
        fail("tone", "unknown tone");
    }
    tile.tone = *tone;
    return tile;
}
