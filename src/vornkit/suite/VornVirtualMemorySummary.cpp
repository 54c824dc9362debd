#include "vornkit/suite/VornVirtualMemorySummary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "vornkit/suite/VornSuiteRecordCoding.h"
#include "vornkit/utilities/VornByteFormatter.h"

using VornSuiteRecordCoding::saturatingAdd;

namespace {

double percent(std::int64_t part, std::int64_t whole)
{
    if (whole <= 0) {
        return 0;
    }
    return std::clamp(static_cast<double>(part) / static_cast<double>(whole) * 100.0, 0.0, 100.0);
}

std::string printf1(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::int64_t kibToBytes(std::int64_t kib)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1024;
    return kib > limit ? std::numeric_limits<std::int64_t>::max() : std::max<std::int64_t>(kib, 0) * 1024;
}

} // namespace

bool VornVirtualMemorySummary::isSwapActive() const
{
    return swapUsedBytes > 0 || swapTotalBytes > 0;
}

bool VornVirtualMemorySummary::isVornHeapVirtualExpansionActive() const
{
    return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

bool VornVirtualMemorySummary::isAnyVirtualMemoryActive() const
{
    return isVornHeapVirtualExpansionActive() || swapUsedBytes > 0;
}

double VornVirtualMemorySummary::physicalUsedPercent() const
{
    return percent(physicalUsedBytes, physicalTotalBytes);
}

double VornVirtualMemorySummary::swapUsedPercent() const
{
    return percent(swapUsedBytes, swapTotalBytes);
}

std::int64_t VornVirtualMemorySummary::totalVornHeapVirtualCapacityBytes() const
{
    return saturatingAdd(saturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes), ramDiskTotalBytes);
}

std::int64_t VornVirtualMemorySummary::totalVirtualAllocatedBytes() const
{
    return saturatingAdd(totalVornHeapVirtualCapacityBytes(), std::max(swapTotalBytes, swapUsedBytes));
}

std::int64_t VornVirtualMemorySummary::totalVirtualUsedBytes() const
{
    return saturatingAdd(saturatingAdd(saturatingAdd(swapUsedBytes, diskPoolActualDiskBytes), sparseDiskActualBytes),
                         ramDiskTotalBytes);
}

double VornVirtualMemorySummary::virtualUsedPercent() const
{
    return percent(totalVirtualUsedBytes(), totalVirtualAllocatedBytes());
}

std::int64_t VornVirtualMemorySummary::totalEffectiveMemoryCapacityBytes() const
{
    return saturatingAdd(physicalTotalBytes, totalVirtualAllocatedBytes());
}

std::int64_t VornVirtualMemorySummary::totalEffectiveUsedBytes() const
{
    return saturatingAdd(physicalUsedBytes, totalVirtualUsedBytes());
}

std::string VornVirtualMemorySummary::virtualSpaceUsageText() const
{
    const std::int64_t allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) {
        return "0 B";
    }
    return VornByteFormatter::format(totalVirtualUsedBytes()) + " / " + VornByteFormatter::format(allocated);
}

std::string VornVirtualMemorySummary::compactVirtualUsedToken() const
{
    const std::int64_t used = totalVirtualUsedBytes();
    if (used > 0) {
        const double g = static_cast<double>(used) / 1e9;
        if (g >= 100) {
            return printf1("%.0fG", g);
        }
        if (g >= 1) {
            return printf1("%.1fG", g);
        }
        return printf1("%.0fM", static_cast<double>(used) / 1e6);
    }
    const std::int64_t allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) {
        return "0G";
    }
    const double g = static_cast<double>(allocated) / 1e9;
    return printf1(g >= 10 ? "%.0fG" : "%.1fG", g);
}

std::string VornVirtualMemorySummary::compactBadgeText() const
{
    std::vector<std::string> parts;
    if (activeDiskPoolCount >= 1) {
        parts.push_back("Pool " + VornByteFormatter::format(diskPoolVirtualBytes));
    }
    if (mountedSparseDiskCount >= 1) {
        parts.push_back("vDisk " + VornByteFormatter::format(sparseDiskVirtualBytes));
    }
    if (mountedRAMDiskCount >= 1) {
        parts.push_back("RAMDisk " + VornByteFormatter::format(ramDiskTotalBytes));
    }
    if (swapUsedBytes >= 1) {
        parts.push_back("Swap " + VornByteFormatter::format(swapUsedBytes));
    } else if (parts.empty() && swapTotalBytes >= 1) {
        parts.push_back("Swap 0 B / " + VornByteFormatter::format(swapTotalBytes));
    }
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : " + ") + part;
    }
    return text;
}

VornKernelMemoryReading VornKernelMemoryReading::read(const std::filesystem::path& procDirectory)
{
    VornKernelMemoryReading reading;
    {
        std::ifstream meminfo(procDirectory / "meminfo");
        std::string line;
        std::int64_t total = 0;
        std::int64_t available = -1;
        std::int64_t zswap = 0;
        while (std::getline(meminfo, line)) {
            std::istringstream fields(line);
            std::string key;
            std::int64_t kib = 0;
            if (!(fields >> key >> kib)) {
                continue;
            }
            if (key == "MemTotal:") {
                total = kib;
            } else if (key == "MemAvailable:") {
                available = kib;
            } else if (key == "Zswap:") {
                zswap = kib;
            }
        }
        reading.physicalTotalBytes = kibToBytes(total);
        if (available >= 0) {
            reading.physicalUsedBytes = std::clamp<std::int64_t>(kibToBytes(total) - kibToBytes(available), 0,
                                                                 reading.physicalTotalBytes);
        }
        reading.compressedBytes = kibToBytes(zswap);
    }
    {
        std::ifstream swaps(procDirectory / "swaps");
        std::string line;
        bool header = true;
        bool anyArea = false;
        bool allMapped = true;
        while (std::getline(swaps, line)) {
            if (header) {
                header = false;
                continue;
            }
            std::istringstream fields(line);
            std::string device;
            std::string type;
            std::int64_t size = 0;
            std::int64_t used = 0;
            if (!(fields >> device >> type >> size >> used)) {
                continue;
            }
            anyArea = true;
            allMapped = allMapped && (device.starts_with("/dev/mapper/") || device.starts_with("/dev/dm-"));
            reading.swapTotalBytes = saturatingAdd(reading.swapTotalBytes, kibToBytes(size));
            reading.swapUsedBytes = saturatingAdd(reading.swapUsedBytes, kibToBytes(used));
        }
        reading.swapEncrypted = !anyArea || allMapped;
    }
    {
        std::ifstream pressure(procDirectory / "pressure" / "memory");
        std::string line;
        double some = 0;
        double full = 0;
        while (std::getline(pressure, line)) {
            double value = 0;
            if (std::sscanf(line.c_str(), "some avg10=%lf", &value) == 1) {
                some = value;
            } else if (std::sscanf(line.c_str(), "full avg10=%lf", &value) == 1) {
                full = value;
            }
        }
        reading.pressureLevel = full >= 10 ? "critical" : some >= 10 ? "warning" : "normal";
    }
    return reading;
}
