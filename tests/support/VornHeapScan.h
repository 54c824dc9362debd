#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Searches this process's own writable private memory (heap, thread stacks, data) for a text, as someone reading
// a core dump, the swap or /proc/<pid>/mem would. The text is given in two halves and matched as the first
// directly followed by the second, so the search never holds the whole text itself. Pages are read through
// /proc/self/mem, only where resident: a sanitizer's reserved shadow is never touched.
namespace VornHeapScan {

struct Hits {
    std::size_t utf8 = 0;
    std::size_t utf16 = 0; // UTF-16LE, as QString holds it

    [[nodiscard]] std::size_t total() const noexcept { return utf8 + utf16; }
};

[[nodiscard]] Hits find(std::string_view first, std::string_view second);

// A secret a test plants, as two halves: the test never holds it whole, so whatever holds it whole is a copy the
// code under test made.
struct Canary {
    const char* field;
    const char* first;
    const char* second;
};

[[nodiscard]] inline Hits find(const Canary& canary) { return find(canary.first, canary.second); }

// The half as UTF-16LE (ASCII halves only).
[[nodiscard]] std::string utf16(std::string_view asciiHalf);

} // namespace VornHeapScan
