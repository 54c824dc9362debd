#pragma once

#include <string_view>

namespace Utf8Check {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
[[nodiscard]] bool isValid(std::string_view text) noexcept;

} // namespace Utf8Check
