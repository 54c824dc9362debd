#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vornkit/core/VornSecureBuffer.h"

// RFC 4648 Base32 as one-time-password secrets are written: the alphabet A-Z2-7, read leniently.
namespace OTPBase32 {

// Ignores case, spaces, '-', CR, LF and '='; anything else outside A-Z2-7 is invalidBase32, as is a text that
// yields no byte. Leftover bits are dropped. The key bytes go into a wiping buffer.
[[nodiscard]] VornSecureBuffer decode(std::string_view text);
// Without '=' padding.
[[nodiscard]] std::string encode(std::span<const std::uint8_t> bytes);

} // namespace OTPBase32
