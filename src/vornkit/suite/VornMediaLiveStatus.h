#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The mixer's snapshot ("vornfader-live.json"); every key is required.
struct VornFaderLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    double masterVolume = 0;
    std::string outputDeviceName;
    std::vector<VornFaderAudioAppItem> channels;

    // Clamps the master volume into 0...1.
    [[nodiscard]] static VornFaderLiveStatus make(VornFaderLiveStatus values);
    bool operator==(const VornFaderLiveStatus&) const = default;
    [[nodiscard]] std::int64_t activePlayingCount() const;
    [[nodiscard]] std::int64_t mutedCount() const;
    [[nodiscard]] bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] std::string encode() const;
    [[nodiscard]] static VornFaderLiveStatus fromJson(const VornJson::Json& value);
    [[nodiscard]] static VornFaderLiveStatus decode(std::string_view json);
};

// The music player's snapshot ("vorntune-live.json"); every key is required.
struct VornTuneLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::string qualityBadge;
    bool isPlaying = false;
    double elapsedSeconds = 0;
    double durationSeconds = 0;
    double volume = 0;

    // Negative times become 0, the volume is clamped into 0...1.
    [[nodiscard]] static VornTuneLiveStatus make(VornTuneLiveStatus values);
    bool operator==(const VornTuneLiveStatus&) const = default;
    // The played share, 0...1; 0 when the duration is not positive.
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] std::string encode() const;
    [[nodiscard]] static VornTuneLiveStatus fromJson(const VornJson::Json& value);
    [[nodiscard]] static VornTuneLiveStatus decode(std::string_view json);
};
