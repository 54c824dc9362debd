/*
 * Trims, re-cases, filters and cleans UTF-8 text, and prints numbers without the locale. The trims
 * return views into the caller's text, which must outlive them; the functions that change bytes
 * build new strings. Both Unicode trims share one walk that takes a predicate, while the cleaning
 * of foreign text validates each sequence before copying it.
 */
#include "vornkit/utilities/VornPlainText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace {

// Length of the UTF-8 sequence starting at `text[i]`, or 0 when it is not a valid one.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    // The smallest code point that needs this length. It exposes overlong spellings: C0 80 decodes
    // to 0, which is below 0x80.
    std::uint32_t minimum = 0;
    std::uint32_t cp = 0;
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop, which would otherwise read past the end of a truncated sequence.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms, values above the Unicode range and surrogates, which UTF-8 may not
    // encode.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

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
        // A negative value marks malformed bytes. Since start moves only after this test, the
        // character that stops the walk stays in the result.
        if (c < 0 || !drop(c)) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    // The backward walk stops at start, so a text made up entirely of dropped characters gives an
    // empty view.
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
    // Bytes of multi-byte characters lie outside this range, so they pass unchanged and the length
    // stays the same.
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
    // For " ab " the first and last kept positions are 1 and 2, so the length is 2 - 1 + 1 = 2.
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
    // The sizes must match first, because std::equal reads as many bytes from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerASCIIByte(x) == lowerASCIIByte(y);
           });
}

std::string removing(std::string_view text, std::string_view bytes)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Matches single bytes, not characters, so the set should be ASCII: a multi-byte character
        // in it would remove its bytes wherever they occur.
        if (bytes.find(c) == std::string_view::npos) {
            out.push_back(c);
        }
    }
    return out;
}

std::string shownServerText(std::string_view text, std::size_t maximumBytes)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = sequenceLength(text, i);
        if (length == 0) {
            // Skips one byte only, so a valid character right behind a bad byte is still found.
            ++i;
            continue;
        }
        // Checked for the whole sequence: with a limit of 5 and 4 bytes written, a two-byte
        // character ends the text.
        if (out.size() + length > maximumBytes) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F are encoded as C2 80 to C2 9F; from C2 A0 on the characters are no
        // controls.
        const bool c1Control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if ((length == 1 && (c < 0x20 || c == 0x7F)) || c1Control) {
            out.push_back(' ');
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string fixed(double value, int fractionDigits)
{
    // The largest double has 309 digits before the point.
    constexpr int mostFractionDigits = 60;
    // A sign, 309 digits, the point and 60 decimals make 371 characters, so the clamped digit
    // count keeps every double inside the buffer.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                      std::clamp(fractionDigits, 0, mostFractionDigits));
    if (result.ec != std::errc()) {
        return "0";
    }
    return std::string(buffer, result.ptr);
}

} // namespace VornPlainText
