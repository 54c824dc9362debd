#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"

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
