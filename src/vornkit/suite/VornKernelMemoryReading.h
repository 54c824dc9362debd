#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The kernel's side of the summary, read from /proc: meminfo (total, used = total - available, compressed =
// zswap), swaps (sizes and use; encrypted when every swap area is a device-mapper device) and pressure/memory
// ("critical" when full avg10 >= 10, "warning" when some avg10 >= 10, else "normal").
struct VornKernelMemoryReading {
    std::int64_t physicalTotalBytes = 0;
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t swapTotalBytes = 0;
    std::int64_t swapUsedBytes = 0;
    bool swapEncrypted = true;
    std::string pressureLevel = "normal";

    [[nodiscard]] static VornKernelMemoryReading read(const std::filesystem::path& procDirectory);
};
