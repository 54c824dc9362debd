#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

// Small text steps on UTF-8 text: trimming, ASCII-only case mapping, numbers as decimal text.
namespace VornPlainText {

// Drops leading and trailing Unicode white space, line breaks included. Malformed UTF-8 stops the trimming.
[[nodiscard]] std::string_view trimWhitespaceAndNewlines(std::string_view text);
// Drops leading and trailing ASCII white space (space, TAB, LF, CR, VT, FF) only.
[[nodiscard]] std::string_view trimASCIIWhitespace(std::string_view text) noexcept;
// Drops leading and trailing spaces and tabs (Unicode space separators and TAB), keeping line breaks.
[[nodiscard]] std::string_view trimBlanks(std::string_view text);
// Drops every leading and trailing occurrence of one ASCII byte ("/" around a URL path or a base address).
[[nodiscard]] std::string_view trimByte(std::string_view text, char byte) noexcept;
// ASCII letters upper- or lower-cased; every other byte kept.
[[nodiscard]] std::string asciiUpper(std::string_view text);
[[nodiscard]] std::string asciiLower(std::string_view text);
[[nodiscard]] bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) noexcept;
// `text` without every occurrence of the given bytes.
[[nodiscard]] std::string removing(std::string_view text, std::string_view bytes);
// A server's or another program's text made fit to show: control characters (C0, DEL, C1) become blanks, invalid
// UTF-8 is dropped, and the text is cut to `maximumBytes` on a character boundary.
[[nodiscard]] std::string shownServerText(std::string_view text, std::size_t maximumBytes);

// An integer in decimal digits, independent of the locale.
template <std::integral Integer>
[[nodiscard]] std::string decimal(Integer value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A number with `fractionDigits` digits after a point, rounded as printf's "%.*f" rounds, whatever the C locale says
// (a Qt program takes it from the environment, where printf would write a decimal comma).
[[nodiscard]] std::string fixed(double value, int fractionDigits);

} // namespace VornPlainText
