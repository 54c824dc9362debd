/*
 * Declares the snapshot as a plain value whose members are matched one by one with JSON keys in
 * the field table of the source file.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/json/VornJson.h"

// The process killer's live snapshot ("vornreap-live.json").
struct VornReapLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::int64_t totalProcessCount = 0;
    std::int64_t unresponsiveCount = 0;
    std::int64_t problematicCount = 0;
    std::vector<std::string> unresponsiveAppNames;
    std::int64_t memoryLeakCount = 0;
    std::vector<std::int32_t> autoFrozenPIDs;
    // An empty optional is a different state from an empty name.
    std::optional<std::string> activeFocusProfileName;
    std::int64_t reclaimedFocusBytes = 0;
    std::int64_t listeningPortCount = 0;

    // Compares every member, including timestamp and senderPID, so two snapshots with equal counts
    // taken at different times are not equal.
    bool operator==(const VornReapLiveStatus&) const = default;

    [[nodiscard]] bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] std::string encode() const;
    [[nodiscard]] static VornReapLiveStatus fromJson(const VornJson::Json& value);
    [[nodiscard]] static VornReapLiveStatus decode(std::string_view json);
};
