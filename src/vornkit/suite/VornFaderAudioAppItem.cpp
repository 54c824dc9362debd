/*
 * Converts one mixer channel to and from JSON through a shared field table, and offers make as a
 * separate step that limits volume and level. No field in the table is given a default.
 */
#include "vornkit/suite/VornFaderAudioAppItem.h"

#include <algorithm>
#include <cmath>

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

namespace {

const auto& faderAudioAppItemFields()
{
    using VornJsonFields::field;
    using I = VornFaderAudioAppItem;
    static const auto table = VornJsonFields::table<I>(
        "", field("id", &I::id), field("bundleID", &I::bundleID), field("appName", &I::appName),
        field("isPlayingAudio", &I::isPlayingAudio), field("isMuted", &I::isMuted), field("volume", &I::volume),
        field("rmsLevel", &I::rmsLevel));
    return table;
}

} // namespace

VornFaderAudioAppItem VornFaderAudioAppItem::make(VornFaderAudioAppItem values)
{
    values.volume = clampOrLow(values.volume, 0, 2);
    // Written as a negated comparison so that NaN is caught too: NaN >= 0 is false, so the level
    // becomes 0, as it does for -0.5.
    if (!(values.rmsLevel >= 0)) {
        values.rmsLevel = 0;
    }
    return values;
}

Json VornFaderAudioAppItem::toJson() const
{
    return encodeFields(*this, faderAudioAppItemFields());
}

VornFaderAudioAppItem VornFaderAudioAppItem::fromJson(const Json& value)
{
    return decodeFields(value, faderAudioAppItemFields());
}
