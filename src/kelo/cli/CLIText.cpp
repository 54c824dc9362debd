#include "kelo/cli/CLIText.h"

#include <charconv>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"
#include "vornkit/utilities/VornUtf8.h"

namespace CLIText {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr std::uint8_t deleteCharacter = 0x7F;
// U+0080 to U+009F in UTF-8: this lead byte, then a continuation byte from 0x80 to 0x9F.
constexpr std::uint8_t c1LeadByte = 0xC2;
constexpr std::uint8_t c1LastContinuation = 0x9F;

enum class LineBreaks { escaped, kept };

void appendHexByte(std::string& out, std::string_view prefix, std::uint8_t value)
{
    out += prefix;
    out += hexDigits[value >> 4];
    out += hexDigits[value & 0x0F];
}

// The length of the well-formed UTF-8 sequence starting at `index`, 0 when the byte there starts none.
std::size_t sequenceLength(std::string_view text, std::size_t index)
{
    const auto lead = static_cast<std::uint8_t>(text[index]);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    if (length == 0 || text.size() - index < length || !VornUtf8::isValid(text.substr(index, length))) {
        return 0;
    }
    return length;
}

bool keptInText(std::string_view text, std::size_t index)
{
    const char byte = text[index];
    return byte == '\n' || byte == '\t' || (byte == '\r' && index + 1 < text.size() && text[index + 1] == '\n');
}

std::string visible(std::string_view text, LineBreaks lineBreaks)
{
    std::string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[index]);
        if (byte < 0x20 || byte == deleteCharacter) {
            if (lineBreaks == LineBreaks::kept && keptInText(text, index)) {
                out += text[index];
            } else {
                appendHexByte(out, "\\x", byte);
            }
            ++index;
        } else if (byte < 0x80) {
            out += text[index];
            ++index;
        } else if (const std::size_t length = sequenceLength(text, index); length == 0) {
            appendHexByte(out, "\\x", byte);
            ++index;
        } else if (byte == c1LeadByte && static_cast<std::uint8_t>(text[index + 1]) <= c1LastContinuation) {
            appendHexByte(out, "\\u00", static_cast<std::uint8_t>(text[index + 1]));
            index += length;
        } else {
            out.append(text.substr(index, length));
            index += length;
        }
    }
    return out;
}

// The dump of a valid document holds DEL and C1 characters only inside strings, and there a "\u" escape
// reads back as the same character.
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
    return visible(text, LineBreaks::escaped);
}

std::string visibleText(std::string_view text)
{
    return visible(text, LineBreaks::kept);
}

} // namespace CLIText
