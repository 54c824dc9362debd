#include "vornkit/utilities/VornPlainText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace VornPlainText {
namespace {

// Trims code points for which `drop` holds; malformed UTF-8 stops the trimming at that point.
template <typename Predicate>
[[nodiscard]] std::string_view trimWith(std::string_view text, Predicate drop)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !drop(c)) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !drop(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

[[nodiscard]] char lowerASCIIByte(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] char upperASCIIByte(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string_view trimWhitespaceAndNewlines(std::string_view text)
{
    return trimWith(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string_view trimASCIIWhitespace(std::string_view text) noexcept
{
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string_view trimByte(std::string_view text, char byte) noexcept
{
    const auto first = text.find_first_not_of(byte);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(byte) - first + 1);
}

std::string_view trimBlanks(std::string_view text)
{
    return trimWith(text, [](UChar32 c) { return u_isblank(c) != 0; });
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upperASCIIByte);
    return out;
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerASCIIByte);
    return out;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerASCIIByte(x) == lowerASCIIByte(y);
           });
}

std::string removing(std::string_view text, std::string_view bytes)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (bytes.find(c) == std::string_view::npos) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace VornPlainText
