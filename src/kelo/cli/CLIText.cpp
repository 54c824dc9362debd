#include "kelo/cli/CLIText.h"

#include <charconv>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace CLIText {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr std::uint8_t deleteCharacter = 0x7F;
// U+0080 to U+009F in UTF-8: this lead byte, then a continuation byte from 0x80 to 0x9F.
constexpr std::uint8_t c1LeadByte = 0xC2;
constexpr std::uint8_t c1LastContinuation = 0x9F;

void appendHexByte(std::string& out, std::string_view prefix, std::uint8_t value)
{
    out += prefix;
    out += hexDigits[value >> 4];
    out += hexDigits[value & 0x0F];
}

// U+202A to U+202E and U+2066 to U+2069 in UTF-8: this lead byte, then one of two second bytes and a last byte
// in a range.
constexpr std::uint8_t bidiLeadByte = 0xE2;
constexpr std::uint8_t bidiEmbeddingSecond = 0x80;
constexpr std::uint8_t bidiIsolateSecond = 0x81;

// The last byte of a bidirectional formatting character or a line or paragraph separator starting at `index`, 0
// when none starts there.
std::uint8_t bidiFormattingLast(std::string_view json, std::size_t index)
{
    if (static_cast<std::uint8_t>(json[index]) != bidiLeadByte || json.size() - index < 3) {
        return 0;
    }
    const auto second = static_cast<std::uint8_t>(json[index + 1]);
    const auto last = static_cast<std::uint8_t>(json[index + 2]);
    // U+2028 and U+2029 sit just below the embeddings and split a line as well.
    const bool embedding = second == bidiEmbeddingSecond && last >= 0xA8 && last <= 0xAE;
    const bool isolate = second == bidiIsolateSecond && last >= 0xA6 && last <= 0xA9;
    return embedding || isolate ? last : 0;
}

// The dump of a valid document holds DEL, C1, separator and bidirectional formatting characters only inside
// strings, and there a "\u" escape reads back as the same character.
std::string withControlsEscaped(const std::string& json)
{
    std::string out;
    out.reserve(json.size());
    for (std::size_t index = 0; index < json.size(); ++index) {
        const auto byte = static_cast<std::uint8_t>(json[index]);
        if (byte == deleteCharacter) {
            appendHexByte(out, "\\u00", byte);
        } else if (byte == c1LeadByte && index + 1 < json.size() &&
                   static_cast<std::uint8_t>(json[index + 1]) <= c1LastContinuation) {
            appendHexByte(out, "\\u00", static_cast<std::uint8_t>(json[index + 1]));
            ++index;
        } else if (const std::uint8_t last = bidiFormattingLast(json, index); last != 0) {
            // U+20xy is 0xE2, then 0x80 plus the top two bits of xy, then 0x80 plus its low six bits.
            const auto second = static_cast<std::uint8_t>(json[index + 1]);
            appendHexByte(out, "\\u20", static_cast<std::uint8_t>(((second & 0x03) << 6) | (last & 0x3F)));
            index += 2;
        } else {
            out += json[index];
        }
    }
    return out;
}

} // namespace

std::string paddedRight(std::string_view text, std::size_t width)
{
    std::string padded(text);
    if (padded.size() < width) {
        padded.append(width - padded.size(), ' ');
    }
    return padded;
}

std::optional<std::string> prettyJSON(const nlohmann::json& value)
{
    try {
        return withControlsEscaped(VornJson::dumpPretty(value));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    // The digits with the sign put back, so that the lowest 64-bit value still parses.
    std::string digits = negative ? "-" : "";
    digits.append(text);
    std::int64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::string visibleLine(std::string_view text)
{
    return VornVisibleText::line(text);
}

std::string visibleText(std::string_view text)
{
    return VornVisibleText::lines(text);
}

} // namespace CLIText
