#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// Small text helpers of the tool's output.
namespace CLIText {

// `text` followed by spaces up to `width` bytes (the padded texts are ASCII).
[[nodiscard]] std::string paddedRight(std::string_view text, std::size_t width);
// Two-space indented JSON with sorted keys, UTF-8 kept as is except that every control character (also DEL
// and U+0080 to U+009F, which JSON would allow raw), the line and paragraph separators and every bidirectional
// embedding, override and isolate character is a "\u" escape; nothing when a text is not valid UTF-8.
[[nodiscard]] std::optional<std::string> prettyJSON(const nlohmann::json& value);
// Item text made safe for a terminal and for "one line per item" (`VornVisibleText::line`): every control
// character, every bidirectional embedding, override and isolate character and every byte that is not part of
// valid UTF-8 is spelled out, "\x1b" for C0, DEL and stray bytes, "\u009b" for U+0080 to U+009F, "\u2028" for
// U+2028 and U+2029, "\u202e" for U+202A to U+202E and U+2066 to U+2069.
[[nodiscard]] std::string visibleLine(std::string_view text);
// As `visibleLine`, but line feeds, tabs and a carriage return before a line feed stay: a value that may span
// lines, such as notes.
[[nodiscard]] std::string visibleText(std::string_view text);
// A decimal integer: an optional "+" or "-", then digits only, within the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> parseInteger(std::string_view text);

} // namespace CLIText
