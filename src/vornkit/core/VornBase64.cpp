/*
 * Converts between bytes and Base64 text by moving bits through an integer: three bytes become
 * four characters of six bits each, and decoding reverses that through a lookup table built at
 * compile time. The strict decoders and the validity check share one template, so they accept
 * exactly the same texts. The lenient decoder has its own loop because it normalises the text
 * first and skips the final checks. The URL form is the ordinary encoding, rewritten afterwards.
 */
#include "vornkit/core/VornBase64.h"

#include <array>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeReverse()
{
    // Starts at -1 because 0 is a real value, that of 'A'. With 256 entries, a lookup by unsigned
    // char stays inside the table for non-ASCII bytes too.
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) {
        v = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr std::array<std::int8_t, 256> reverse = makeReverse();

// Out may be a plain vector or a secure buffer. On failure it can already hold part of the result,
// so callers drop it. Empty text succeeds with empty output.
template <typename Out>
bool decodeStrictInto(std::string_view text, Out& out)
{
    if (text.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // Two '=' at most count as padding; a further one falls among the data characters and is
        // refused by the table. "TQ==" has padding 2, two data characters and 4 / 4 * 3 - 2 = 1
        // byte.
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    }
    const std::size_t dataChars = text.size() - padding;
    out.resize(text.size() / 4 * 3 - padding);
    std::size_t written = 0;
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < dataChars; ++i) {
        const std::int8_t v = reverse[static_cast<unsigned char>(text[i])];
        if (v < 0) {
            return false;
        }
        // Older bits fall off the top of the unsigned accumulator, harmlessly, since fewer than 8
        // are pending before a step. For "TQ==", 19 and 16 give 1232 with 12 bits; shifting by 4
        // yields 77, and the 4 bits left are zero. "TR==" leaves 1 there and is refused.
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.data()[written++] = static_cast<std::uint8_t>((accumulator >> bits) & 0xFF);
        }
    }
    // Bits left over from the last character must be zero, so every byte string has one text.
    return (accumulator & ((1U << bits) - 1)) == 0 && written == out.size();
}

} // namespace

namespace VornBase64 {

std::string encode(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text.push_back(alphabet[(n >> 18) & 63]);
        text.push_back(alphabet[(n >> 12) & 63]);
        text.push_back(alphabet[(n >> 6) & 63]);
        text.push_back(alphabet[n & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The missing bytes count as zero, so the unused bits of the last character are zero, as
        // strict decoding requires.
        const std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        text.push_back(alphabet[(n >> 18) & 63]);
        text.push_back(alphabet[(n >> 12) & 63]);
        text.append("==");
    } else if (rest == 2) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        text.push_back(alphabet[(n >> 18) & 63]);
        text.push_back(alphabet[(n >> 12) & 63]);
        text.push_back(alphabet[(n >> 6) & 63]);
        text.push_back('=');
    }
    return text;
}

std::string encode(std::string_view bytes)
{
    return encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string encodeURL(std::span<const std::uint8_t> bytes)
{
    std::string text = encode(bytes);
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text)
{
    std::vector<std::uint8_t> out;
    if (!decodeStrictInto(text, out)) {
        return std::nullopt;
    }
    return out;
}

std::optional<VornSecureBuffer> decodeSecret(std::string_view text)
{
    VornSecureBuffer out;
    if (!decodeStrictInto(text, out)) {
        return std::nullopt;
    }
    return out;
}

bool isValid(std::string_view text)
{
    std::vector<std::uint8_t> scratch;
    return decodeStrictInto(text, scratch);
}

std::optional<std::vector<std::uint8_t>> decodeLenient(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            continue;
        }
        compact.push_back(c);
    }
    // The number of '=' at the end isn't checked; one before other data still fails the table
    // lookup.
    while (!compact.empty() && compact.back() == '=') {
        compact.pop_back();
    }
    // One character beyond a group of four carries 6 bits, too few for a byte.
    if (compact.size() % 4 == 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(compact.size() * 3 / 4);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (char c : compact) {
        const std::int8_t v = reverse[static_cast<unsigned char>(c)];
        if (v < 0) {
            return std::nullopt;
        }
        // At most 6 bits are pending before each step, so 24 are more than enough. Bits left at
        // the end are dropped unchecked: "TR" gives 77 just as "TQ" does.
        accumulator = ((accumulator << 6) | static_cast<std::uint32_t>(v)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((accumulator >> bits) & 0xFF));
        }
    }
    return out;
}

} // namespace VornBase64
