#include "vornkit/suite/VornFaderAudioAppItem.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

VornFaderAudioAppItem VornFaderAudioAppItem::make(VornFaderAudioAppItem values)
{
    values.volume = clampOrLow(values.volume, 0, 2);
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
        item.rmsLevel = static_cast<float>(VornJson::requireDouble(o, "rmsLevel"));
        return item;
    });
}
