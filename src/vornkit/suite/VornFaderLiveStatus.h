/*
 * Holds one mixer snapshot as a plain value with public members. The volume range is therefore
 * guaranteed only just after make, not after a direct assignment.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/json/VornJson.h"
#include "vornkit/suite/VornFaderAudioAppItem.h"

// The mixer's snapshot ("vornfader-live.json"); every key is required.
struct VornFaderLiveStatus {
    // Default construction gives the clock's epoch, not the current time, so a sender has to set
    // it.
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    double masterVolume = 0;
    std::string outputDeviceName;
    std::vector<VornFaderAudioAppItem> channels;

    // Clamps the master volume into 0...1.
    [[nodiscard]] static VornFaderLiveStatus make(VornFaderLiveStatus values);
    // The timestamp takes part, so snapshots with equal channels but different times are unequal.
    bool operator==(const VornFaderLiveStatus&) const = default;
    [[nodiscard]] std::int64_t activePlayingCount() const;
    [[nodiscard]] std::int64_t mutedCount() const;
    [[nodiscard]] bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] std::string encode() const;
    [[nodiscard]] static VornFaderLiveStatus fromJson(const VornJson::Json& value);
    [[nodiscard]] static VornFaderLiveStatus decode(std::string_view json);
};
