/*
 * Counts how often a text, given as two halves, lies in this process's writable private memory.
 * The regions come from the kernel's map list, and each is walked in windows. For each window the
 * kernel reports which pages are resident, and each run of those is copied into a private buffer.
 * The copy is searched twice, for the plain form and for the UTF-16 form, and the two counts are
 * kept apart. The buffer would itself contain what is being looked for, so the region it lies in
 * is skipped.
 */
#include "VornHeapScan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace VornHeapScan {
namespace {

// Larger mappings are reservations (a sanitizer's shadow), never data this process wrote.
constexpr std::size_t largestScannedRegion = std::size_t{64} << 30;
// Both the step through a region and the base size of the read buffer. With 4096-byte pages a
// window has 2048 pages, so the residency list has 2048 entries.
constexpr std::size_t windowBytes = std::size_t{8} << 20;

// A half-open address range, as the map list prints it: `end` is the first address past the
// region.
struct Region {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

std::vector<Region> writablePrivateRegions()
{
    std::vector<Region> regions;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        fields >> range >> permissions;
        // The four permission characters are read, write, execute and private or shared. "rw-p"
        // and "rwxp" pass; "r--p" and "rw-s" do not.
        if (permissions.size() < 4 || permissions[0] != 'r' || permissions[1] != 'w' || permissions[3] != 'p') {
            continue;
        }
        if (line.find("[vvar]") != std::string::npos || line.find("[vsyscall]") != std::string::npos) {
            continue;
        }
        // The range is two hexadecimal addresses: "1000-3000" gives begin 0x1000 and end 0x3000, a
        // region of 8192 bytes.
        const auto dash = range.find('-');
        Region region;
        region.begin = std::stoull(range.substr(0, dash), nullptr, 16);
        region.end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (region.end - region.begin <= largestScannedRegion) {
            regions.push_back(region);
        }
    }
    return regions;
}

// Matches of first+second inside [data, data + size); a match must begin before `startsBefore`.
std::size_t count(const std::uint8_t* data, std::size_t size, std::size_t startsBefore, std::string_view first,
                  std::string_view second)
{
    std::size_t hits = 0;
    const std::size_t whole = first.size() + second.size();
    // With halves "ab" and "cd" in "ababcd", the first half is found at 0 but is followed by "ab".
    // The search goes on from 1, finds position 2 and counts it, then stops at 3 because four more
    // bytes no longer fit.
    for (std::size_t at = 0; at < startsBefore && at + whole <= size;) {
        const void* found = ::memmem(data + at, size - at, first.data(), first.size());
        if (found == nullptr) {
            break;
        }
        const auto position = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        // The search returns the lowest position, so once one lies too far along, later ones do
        // too.
        if (position >= startsBefore || position + whole > size) {
            break;
        }
        if (std::memcmp(data + position + first.size(), second.data(), second.size()) == 0) {
            ++hits;
        }
        // Moves on by one byte, not by the length of the half, so overlapping candidates are
        // tried: for "aa" and "b" in "aaab", position 0 fails and position 1 matches.
        at = position + 1;
    }
    return hits;
}

// A buffer of its own mapping, left out of the scan (it holds copies of what was just read) and wiped after.
class ScanBuffer {
public:
    explicit ScanBuffer(std::size_t size) : m_size(size)
    {
        void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            throw std::runtime_error("cannot map the scan buffer");
        }
        m_data = static_cast<std::uint8_t*>(block);
    }
    ~ScanBuffer()
    {
        std::memset(m_data, 0, m_size);
        ::munmap(m_data, m_size);
    }
    // The destructor unmaps the block, so a copy would unmap it a second time.
    ScanBuffer(const ScanBuffer&) = delete;
    ScanBuffer& operator=(const ScanBuffer&) = delete;

    [[nodiscard]] std::uint8_t* data() const noexcept { return m_data; }
    [[nodiscard]] bool overlaps(std::uintptr_t begin, std::uintptr_t end) const noexcept
    {
        const auto own = reinterpret_cast<std::uintptr_t>(m_data);
        // Both ranges are half-open: a buffer at [100, 200) does not overlap a region that begins
        // at 200.
        return begin < own + m_size && own < end;
    }

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace

std::string utf16(std::string_view asciiHalf)
{
    std::string wide;
    for (const char c : asciiHalf) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    return wide;
}

Hits find(std::string_view first, std::string_view second)
{
    const std::string wideFirst = utf16(first);
    const std::string wideSecond = utf16(second);
    // The length of the UTF-16 form, the longer of the two: halves of 3 and 5 characters give 6 +
    // 10 = 16 bytes. The buffer has this much room beyond a full window.
    const std::size_t overlap = wideFirst.size() + wideSecond.size();
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    ScanBuffer buffer(windowBytes + overlap);
    std::vector<unsigned char> resident(windowBytes / page);

    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0) {
        throw std::runtime_error("cannot open /proc/self/mem");
    }
    Hits hits;
    for (const Region& region : writablePrivateRegions()) {
        if (buffer.overlaps(region.begin, region.end)) {
            continue;
        }
        for (std::uintptr_t window = region.begin; window < region.end; window += windowBytes) {
            const std::size_t windowSize = std::min<std::size_t>(windowBytes, region.end - window);
            // The map list is a snapshot; a window no longer fully mapped makes this call fail and
            // is passed over.
            if (::mincore(reinterpret_cast<void*>(window), windowSize, resident.data()) != 0) {
                continue;
            }
            // Each run of resident pages is read with a little beyond it, so a text across its end is found.
            const std::size_t pages = (windowSize + page - 1) / page;
            for (std::size_t p = 0; p < pages;) {
                // Only the lowest bit of each entry tells whether the page is resident; the others
                // are undefined.
                if ((resident[p] & 1) == 0) {
                    ++p;
                    continue;
                }
                const std::size_t runBegin = p;
                while (p < pages && (resident[p] & 1) != 0) {
                    ++p;
                }
                // If pages 2 to 4 are resident, runBegin is 2 and p is 5: with 4096-byte pages the
                // run starts 8192 bytes into the window and is 12288 bytes long.
                const std::uintptr_t begin = window + runBegin * page;
                const std::size_t runBytes = std::min<std::size_t>((p - runBegin) * page, region.end - begin);
                const std::size_t readBytes = std::min<std::size_t>(runBytes + overlap, region.end - begin);
                const ssize_t got = ::pread(memory, buffer.data(), readBytes, static_cast<off_t>(begin));
                // p already stands past the run, so skipping a failed read cannot loop on the same
                // pages.
                if (got <= 0) {
                    continue;
                }
                const auto size = static_cast<std::size_t>(got);
                // Passing runBytes as the limit leaves a text that starts in the extra bytes to
                // the read that begins there, so it is not counted twice.
                hits.utf8 += count(buffer.data(), size, runBytes, first, second);
                hits.utf16 += count(buffer.data(), size, runBytes, wideFirst, wideSecond);
            }
        }
    }
    ::close(memory);
    return hits;
}

} // namespace VornHeapScan
