#pragma once

#include <optional>
#include <string>
#include <string_view>

// The percent codec of URLs (RFC 3986).
namespace VornPercent {

// Characters never escaped: ALPHA / DIGIT / "-" / "." / "_" / "~" (RFC 3986 unreserved).
inline constexpr std::string_view unreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

// Unreserved plus the characters allowed unescaped in a path segment besides '/' (RFC 3986 pchar minus '%').
inline constexpr std::string_view pathAllowed =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$'()*,;:@";

// Percent-encodes every byte not in `allowed` as %XX with upper-case hex digits. '%' is always escaped.
[[nodiscard]] std::string encode(std::string_view text, std::string_view allowed = unreserved);

// Strict decoding: every '%' must be followed by two hex digits; nullopt otherwise. '+' stays '+'.
// The result may hold any byte, including NUL; callers that need text check it themselves.
[[nodiscard]] std::optional<std::string> decode(std::string_view text);

} // namespace VornPercent
