/*
 * Builds a memory summary from three text files under the given directory: memory sizes, swap
 * areas and pressure. Each block opens its own file and fills its own members, so they do not
 * depend on each other. A file that cannot be opened yields no lines, which leaves the sizes at 0,
 * swap marked as encrypted and the pressure "normal".
 */
#include "vornkit/suite/VornKernelMemoryReading.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

#include "vornkit/suite/VornSuiteRecordCoding.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornSaturatingAdd.h"

namespace {

// The limit is the largest count whose product with 1024 still fits. Anything above it gives the
// int64 maximum, and a negative count gives 0.
std::int64_t kibToBytes(std::int64_t kib)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1024;
    return kib > limit ? std::numeric_limits<std::int64_t>::max() : std::max<std::int64_t>(kib, 0) * 1024;
}

// The avg10 figure of a pressure line starting with `kind` ("some avg10=1.50 avg60=..."), read with a decimal
// point whatever the C locale says.
std::optional<double> avg10(std::string_view line, std::string_view kind)
{
    if (!line.starts_with(kind)) {
        return std::nullopt;
    }
    // The caller's kind ends in a space, so cutting it off leaves "avg10=" at the front.
    line.remove_prefix(kind.size());
    constexpr std::string_view key = "avg10=";
    if (!line.starts_with(key)) {
        return std::nullopt;
    }
    line.remove_prefix(key.size());
    double value = 0;
    // Parsing stops at the first character that is not part of the number, so "1.50 avg60=..."
    // gives 1.5.
    const auto result = std::from_chars(line.data(), line.data() + line.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

VornKernelMemoryReading VornKernelMemoryReading::read(const std::filesystem::path& procDirectory)
{
    VornKernelMemoryReading reading;
    {
        std::ifstream meminfo(procDirectory / "meminfo");
        std::string line;
        std::int64_t total = 0;
        // -1 marks the figure as not seen. Without it, a missing line would make the whole memory
        // look used.
        std::int64_t available = -1;
        std::int64_t zswap = 0;
        while (std::getline(meminfo, line)) {
            std::istringstream fields(line);
            std::string key;
            std::int64_t kib = 0;
            // Skips a line without a number after its key; a unit after the number is not read.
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
            // Both operands are 0 or more, so the subtraction cannot overflow. A total of 8 KiB
            // with 3 available gives 8192 - 3072 = 5120 bytes, and more available than total gives
            // 0.
            reading.physicalUsedBytes = std::clamp<std::int64_t>(kibToBytes(total) - kibToBytes(available), 0,
                                                                 reading.physicalTotalBytes);
        }
        reading.compressedBytes = kibToBytes(zswap);
    }
    {
        std::ifstream swaps(procDirectory / "swaps");
        std::string line;
        // The first line holds column titles, not a swap area.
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
            // One area outside these two prefixes, such as /dev/sda2, turns the result false for
            // good.
            allMapped = allMapped && (device.starts_with("/dev/mapper/") || device.starts_with("/dev/dm-"));
            reading.swapTotalBytes = vornSaturatingAdd(reading.swapTotalBytes, kibToBytes(size));
            reading.swapUsedBytes = vornSaturatingAdd(reading.swapUsedBytes, kibToBytes(used));
        }
        // With no swap area the answer is true, the same as the member's default.
        reading.swapEncrypted = !anyArea || allMapped;
    }
    {
        std::ifstream pressure(procDirectory / "pressure" / "memory");
        std::string line;
        double some = 0;
        double full = 0;
        while (std::getline(pressure, line)) {
            if (const auto value = avg10(line, "some ")) {
                some = *value;
            } else if (const auto value = avg10(line, "full ")) {
                full = *value;
            }
        }
        // The test on full comes first because it is the graver state: some 25 with full 12 is
        // "critical", while some 25 with full 3 is "warning".
        reading.pressureLevel = full >= 10 ? "critical" : some >= 10 ? "warning" : "normal";
    }
    return reading;
}
