#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "vornkit/json/VornJson.h"

// A memory-offload run of the memory app, as its snapshot reports it. Decoding keeps values as written; the
// factory puts `totalSteps` (at least 1) and `fractionCompleted` (0 to 1, not-a-number as 0) in range.
struct VornHeapOffloadLiveProgress {
    std::chrono::system_clock::time_point timestamp;
    bool isRunning = false;
    bool isCompletedSummary = false;
    std::int64_t stepIndex = 0;
    std::int64_t totalSteps = 1;
    double fractionCompleted = 0;
    std::string phaseTitleEN;
    std::string phaseTitleTR;
    std::string detailEN;
    std::string detailTR;
    std::int64_t allocatedBytes = 0;
    std::int64_t targetBytes = 0;
    std::vector<std::string> frozenAppNames;
    std::string livePressure;

    [[nodiscard]] static VornHeapOffloadLiveProgress make(VornHeapOffloadLiveProgress values);

    bool operator==(const VornHeapOffloadLiveProgress&) const = default;
    [[nodiscard]] VornJson::Json toJson() const;
    [[nodiscard]] static VornHeapOffloadLiveProgress fromJson(const VornJson::Json& value);
};
