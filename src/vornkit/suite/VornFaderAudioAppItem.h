#pragma once

#include <string>

#include "vornkit/json/VornJson.h"

// One application's channel in the mixer. Decoding keeps values as written; `make` clamps the volume into
// 0...2 and a negative level to 0.
struct VornFaderAudioAppItem {
    std::string id;
    std::string bundleID;
    std::string appName;
    bool isPlayingAudio = false;
    bool isMuted = false;
    double volume = 0;
    float rmsLevel = 0;

    [[nodiscard]] static VornFaderAudioAppItem make(VornFaderAudioAppItem values);
    bool operator==(const VornFaderAudioAppItem&) const = default;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] static VornFaderAudioAppItem fromJson(const VornJson::Json& value);
};
