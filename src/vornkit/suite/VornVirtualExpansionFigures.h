#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The memory app's virtual expansion of memory, as its snapshot reports it and the machine's memory summary shows
// it: disk pools, sparse disks, RAM disks and the apps it froze.
struct VornVirtualExpansionFigures {
    std::int64_t activeDiskPoolCount = 0;
    std::int64_t diskPoolVirtualBytes = 0;
    std::int64_t diskPoolActualDiskBytes = 0;
    std::vector<std::string> diskPoolNames;
    std::int64_t mountedSparseDiskCount = 0;
    std::int64_t sparseDiskVirtualBytes = 0;
    std::int64_t sparseDiskActualBytes = 0;
    std::vector<std::string> sparseDiskNames;
    std::int64_t mountedRAMDiskCount = 0;
    std::int64_t ramDiskTotalBytes = 0;
    std::vector<std::string> ramDiskNames;
    std::int64_t frozenAppCount = 0;
    std::vector<std::int32_t> frozenPIDs;
    std::int64_t reclaimedFromFrozenBytes = 0;

    bool operator==(const VornVirtualExpansionFigures&) const = default;

    // A disk pool, sparse disk or RAM disk is in use.
    [[nodiscard]] bool hasVirtualDiskExpansion() const
    {
        return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
    }
};
