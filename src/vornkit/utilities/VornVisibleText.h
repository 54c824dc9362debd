#pragma once

#include <string>
#include <string_view>

// Outside text made safe to show: every character that could drive a terminal, split a line or reorder the text
// around it is spelled out. "\x1b" for C0 controls, DEL and bytes that are not part of valid UTF-8, "\u009b" for
// U+0080 to U+009F, "\u2028" for the line and paragraph separators (U+2028, U+2029), "\u202e" for the
// bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069). Everything else,
// backslashes included, stays as it is: the result is for reading, not for parsing back.
namespace VornVisibleText {

// One line: line breaks (U+2028 and U+2029 too) and tabs are spelled out too.
[[nodiscard]] std::string line(std::string_view text);
// One line standing for a text that may span lines, such as a note's preview: each line break (LF, CR, CR LF,
// U+2028, U+2029) becomes one space, everything else as `line`.
[[nodiscard]] std::string preview(std::string_view text);
// A value that may span lines, such as notes: line feeds, tabs and a carriage return before a line feed stay (the
// Unicode separators are still spelled out).
[[nodiscard]] std::string lines(std::string_view text);
// The text for a field that must stay one line (an SSH key comment, a user name from a scanned code): every
// control character (C0, DEL, C1) and the line and paragraph separators U+2028 and U+2029 removed, invalid UTF-8
// as U+FFFD.
[[nodiscard]] std::string withoutControls(std::string_view text);
// True for U+202A to U+202E and U+2066 to U+2069, the characters that open or close an embedding, an override or
// an isolate.
[[nodiscard]] bool isBidiFormatting(char32_t scalar) noexcept;
// The distinct characters of that kind in UTF-8 text, in order of first appearance; reads the bytes only, so
// it is safe on secrets (nothing is copied).
[[nodiscard]] std::u32string bidiFormattingIn(std::string_view text);

} // namespace VornVisibleText
