#pragma once

#include <exception>
#include <string>

// The text a user reads for a caught error: an area's error gives its description in the current language,
// another exception its own text, anything else "Unknown error". Never throws.
[[nodiscard]] std::string vornErrorDescription(const std::exception_ptr& error) noexcept;
