#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 checks for bytes that come from outside (child processes, files).
namespace VornUtf8 {

[[nodiscard]] bool isValid(std::string_view bytes) noexcept;

// The text with every invalid sequence replaced by U+FFFD, one per maximal invalid subpart (as the Unicode
// standard recommends), everything else kept.
[[nodiscard]] std::string repaired(std::string_view bytes);

// How many bytes at the end form the valid beginning of a sequence that is not yet complete (0 to 3); a
// reader of a stream holds these back until the next piece arrives.
[[nodiscard]] std::size_t incompleteTailLength(std::string_view bytes) noexcept;

} // namespace VornUtf8
