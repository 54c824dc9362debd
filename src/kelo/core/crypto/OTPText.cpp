/*
 * Trims and rewrites UTF-8 text. Trimming decodes whole code points through ICU and returns a view
 * into the caller's text, which must stay alive; the other functions work byte by byte and return
 * new strings.
 */
#include "kelo/core/crypto/OTPText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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
        // ICU sets c below zero for malformed bytes. `start` moves only after a code point is
        // accepted, so the one that ends the loop is kept.
        if (c < 0 || !drop(c)) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    // Stopping at `start` means a text of blanks alone gives an empty view.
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

} // namespace

namespace OTPText {

std::string_view trimWhitespaceAndNewlines(std::string_view text)
{
    return trimWith(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string_view trimBlanks(std::string_view text)
{
    // A line break is not blank to ICU, so it shields what lies before it: a space, a line break
    // and a space lose only the outer spaces.
    return trimWith(text, [](UChar32 c) { return u_isblank(c) != 0; });
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte UTF-8 characters lie outside the ASCII range, so they pass unchanged
        // whatever the locale.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string removing(std::string_view text, std::string_view bytes)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // `bytes` is a set of single bytes, not a substring; list only ASCII there, or parts of
        // other characters would be cut out.
        if (bytes.find(c) == std::string_view::npos) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace OTPText
