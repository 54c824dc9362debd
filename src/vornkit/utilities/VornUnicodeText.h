#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The few Unicode text rules the programs rely on, done through ICU so every program agrees:
// canonical equivalence, full case mapping, user-perceived characters. Input is UTF-8; invalid sequences are
// treated as U+FFFD and never throw.
namespace VornUnicodeText {

// White space and line breaks: tab, LF, VT, FF, CR, U+0085 and the separators (Zs, Zl, Zp).
[[nodiscard]] bool isWhitespaceOrNewline(char32_t c) noexcept;
// Removes white space and line breaks from both ends.
[[nodiscard]] std::string trimmed(std::string_view text);
[[nodiscard]] bool isBlank(std::string_view text);

// Canonical equivalence: equal after NFC normalisation.
[[nodiscard]] bool canonicallyEqual(std::string_view a, std::string_view b);
[[nodiscard]] std::string nfc(std::string_view text);
// Orders by Unicode scalar values after NFC (upper-case ASCII before lower-case).
[[nodiscard]] int canonicalCompare(std::string_view a, std::string_view b);

// Full case mappings, independent of the user's locale.
[[nodiscard]] std::string lowercased(std::string_view text);
[[nodiscard]] std::string uppercased(std::string_view text);
// Full case folding followed by NFC: the form for case-insensitive comparison and search.
[[nodiscard]] std::string caseFolded(std::string_view text);

// User-perceived characters (extended grapheme clusters), each as its UTF-8 text.
[[nodiscard]] std::vector<std::string> graphemes(std::string_view text);
// The first `count` user-perceived characters (all of them when there are fewer).
[[nodiscard]] std::string prefixGraphemes(std::string_view text, std::size_t count);
// True when the character's first scalar has a Unicode numeric type (decimal, digit or numeric).
[[nodiscard]] bool isNumberCharacter(std::string_view grapheme);

// Scalars of UTF-8 text, invalid sequences as U+FFFD; and back.
[[nodiscard]] std::u32string scalars(std::string_view text);
[[nodiscard]] std::string utf8(std::u32string_view scalars);

} // namespace VornUnicodeText
