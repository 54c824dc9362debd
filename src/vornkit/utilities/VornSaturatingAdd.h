#pragma once

#include <cstdint>

// a + b, held at the int64 range instead of overflowing: the values come from other programs' files and
// servers, where a sum past the range is bad input, not a reason to crash.
[[nodiscard]] std::int64_t vornSaturatingAdd(std::int64_t a, std::int64_t b) noexcept;
