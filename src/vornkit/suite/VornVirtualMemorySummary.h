#pragma once

#include <cstdint>
#include <string>

#include "vornkit/suite/VornVirtualExpansionFigures.h"

// One picture of the machine's memory: physical memory, compression, swap, pressure, and the memory app's
// virtual expansion (disk pools, sparse disks, RAM disks) and frozen apps. Sums saturate at the int64 range,
// since the memory app's values come from another process's file.
struct VornVirtualMemorySummary : VornVirtualExpansionFigures {
    std::int64_t physicalTotalBytes = 0;
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t swapTotalBytes = 0;
    std::int64_t swapUsedBytes = 0;
    std::int64_t swapFileCount = 0;
    bool swapEncrypted = false;
    std::string pressureLevel = "normal";
    bool isVornHeapRunning = false;

    bool operator==(const VornVirtualMemorySummary&) const = default;

    [[nodiscard]] bool isSwapActive() const;
    [[nodiscard]] bool isAnyVirtualMemoryActive() const;
    [[nodiscard]] double physicalUsedPercent() const;
    [[nodiscard]] double swapUsedPercent() const;
    [[nodiscard]] std::int64_t totalVornHeapVirtualCapacityBytes() const;
    [[nodiscard]] std::int64_t totalVirtualAllocatedBytes() const;
    [[nodiscard]] std::int64_t totalVirtualUsedBytes() const;
    [[nodiscard]] double virtualUsedPercent() const;
    [[nodiscard]] std::int64_t totalEffectiveMemoryCapacityBytes() const;
    [[nodiscard]] std::int64_t totalEffectiveUsedBytes() const;
    // "used / allocated", or "0 B" when nothing is allocated.
    [[nodiscard]] std::string virtualSpaceUsageText() const;
    // "512M", "1.5G", "150G", "0G".
    [[nodiscard]] std::string compactVirtualUsedToken() const;
    // "Pool 12.00 GB + Swap 1.50 GB"; empty when there is nothing to show.
    [[nodiscard]] std::string compactBadgeText() const;
};
