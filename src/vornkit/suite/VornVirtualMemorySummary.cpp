/*
 * Derives totals, percentages and short display texts from the stored byte counts, without
 * changing them. The allocated and used totals are the base: the virtual percentage, the effective
 * totals and the usage texts are built on them, so a change to either sum shows in all of these.
 * The badge instead reads the single figures.
 */
#include "vornkit/suite/VornVirtualMemorySummary.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

#include "vornkit/suite/VornSuiteRecordCoding.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornSaturatingAdd.h"

namespace {

double percent(std::int64_t part, std::int64_t whole)
{
    // Covers a machine without swap, where the division would be by zero. Above the whole the
    // result stops at 100, so 5 of 4 gives 100, not 125.
    if (whole <= 0) {
        return 0;
    }
    return std::clamp(static_cast<double>(part) / static_cast<double>(whole) * 100.0, 0.0, 100.0);
}

} // namespace

bool VornVirtualMemorySummary::isSwapActive() const
{
    return swapUsedBytes > 0 || swapTotalBytes > 0;
}

bool VornVirtualMemorySummary::isAnyVirtualMemoryActive() const
{
    // Swap counts here only once it holds something: 0 of 2 GB used makes isSwapActive() true but
    // leaves this false.
    return hasVirtualDiskExpansion() || swapUsedBytes > 0;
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
    return vornSaturatingAdd(vornSaturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes), ramDiskTotalBytes);
}

std::int64_t VornVirtualMemorySummary::totalVirtualAllocatedBytes() const
{
    // Takes the larger swap figure, so a used value above the reported total cannot push used swap
    // past allocated swap: total 0 with 2 GB used adds 2 GB.
    return vornSaturatingAdd(totalVornHeapVirtualCapacityBytes(), std::max(swapTotalBytes, swapUsedBytes));
}

std::int64_t VornVirtualMemorySummary::totalVirtualUsedBytes() const
{
    // RAM disks enter with their full size, the same figure the allocated total takes, so a lone
    // RAM disk reads as 100 percent used.
    return vornSaturatingAdd(vornSaturatingAdd(vornSaturatingAdd(swapUsedBytes, diskPoolActualDiskBytes), sparseDiskActualBytes),
                         ramDiskTotalBytes);
}

double VornVirtualMemorySummary::virtualUsedPercent() const
{
    return percent(totalVirtualUsedBytes(), totalVirtualAllocatedBytes());
}

std::int64_t VornVirtualMemorySummary::totalEffectiveMemoryCapacityBytes() const
{
    return vornSaturatingAdd(physicalTotalBytes, totalVirtualAllocatedBytes());
}

std::int64_t VornVirtualMemorySummary::totalEffectiveUsedBytes() const
{
    return vornSaturatingAdd(physicalUsedBytes, totalVirtualUsedBytes());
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
        // Decimal units, not powers of 1024: 2.5e9 bytes gives "2.5G" and 250e6 gives "250M".
        const double g = static_cast<double>(used) / 1e9;
        if (g >= 100) {
            return VornPlainText::fixed(g, 0) + "G";
        }
        if (g >= 1) {
            return VornPlainText::fixed(g, 1) + "G";
        }
        return VornPlainText::fixed(static_cast<double>(used) / 1e6, 0) + "M";
    }
    // With nothing used the token shows the allocated capacity instead: 8e9 bytes gives "8.0G",
    // 16e9 gives "16G".
    const std::int64_t allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) {
        return "0G";
    }
    const double g = static_cast<double>(allocated) / 1e9;
    return VornPlainText::fixed(g, g >= 10 ? 0 : 1) + "G";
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
        // Unused swap is named only when no disk part was added, so it never lengthens a badge
        // that already has content.
        parts.push_back("Swap " + VornByteFormatter::format(swapUsedBytes));
    } else if (parts.empty() && swapTotalBytes >= 1) {
        parts.push_back("Swap 0 B / " + VornByteFormatter::format(swapTotalBytes));
    }
    std::string text;
    for (const auto& part : parts) {
        // The text is empty only before the first part, so the separator falls between parts and
        // never leads.
        text += (text.empty() ? "" : " + ") + part;
    }
    return text;
}
