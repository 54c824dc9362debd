#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/json/VornJson.h"
#include "vornkit/suite/VornHeapOffloadLiveProgress.h"
#include "vornkit/suite/VornVirtualExpansionFigures.h"

// The memory app's live snapshot ("vornheap-live.json"). Every field is required but `offloadProgress`.
struct VornHeapLiveStatus : VornVirtualExpansionFigures {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::int64_t physicalTotalBytes = 0;
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    double usedPercent = 0;
    std::int64_t swapTotalBytes = 0;
    std::int64_t swapUsedBytes = 0;
    std::int64_t swapFileCount = 0;
    bool swapEncrypted = false;
    std::string pressureLevel;
    std::int64_t healthScore = 0;
    std::optional<VornHeapOffloadLiveProgress> offloadProgress;

    bool operator==(const VornHeapLiveStatus&) const = default;

    // Sums of two counts from another app's file: held at the int64 range.
    [[nodiscard]] std::int64_t totalVirtualPoolCapacityBytes() const;
    [[nodiscard]] std::int64_t totalVirtualDiskActualBytes() const;
    [[nodiscard]] bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    // Throws VornSuiteRecordError (unencodable) for a non-finite number.
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] std::string encode() const;
    // Throws VornSuiteRecordError (malformed) naming the first wrong key.
    [[nodiscard]] static VornHeapLiveStatus fromJson(const VornJson::Json& value);
    [[nodiscard]] static VornHeapLiveStatus decode(std::string_view json);
};
