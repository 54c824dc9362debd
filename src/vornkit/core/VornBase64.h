#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/core/VornSecureBuffer.h"

// Base64 with the standard alphabet of RFC 4648 ("+" and "/") and "=" padding.
namespace VornBase64 {

// Padded text, no line breaks.
[[nodiscard]] std::string encode(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string encode(std::string_view bytes);
// The URL-safe alphabet ("-" and "_") without padding (RFC 4648, section 5), as PKCE and tokens use it.
[[nodiscard]] std::string encodeURL(std::span<const std::uint8_t> bytes);

// Strict: the length is a multiple of four, only alphabet characters, padding only at the end (one or two
// "="), and the unused bits of the last character are zero; anything else (whitespace and line breaks
// included) gives nothing. For every accepted text, encode(decode(text)) == text.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
// The same rules, decoding into a wiped buffer (for key material).
[[nodiscard]] std::optional<VornSecureBuffer> decodeSecret(std::string_view text);
[[nodiscard]] bool isValid(std::string_view text);

// Lenient, for foreign inputs whose format allows it: ignores ASCII whitespace and line breaks, accepts
// missing padding and non-zero unused bits; other characters still give nothing.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decodeLenient(std::string_view text);

} // namespace VornBase64
