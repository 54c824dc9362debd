/*
 * Turns outside text into a form where controls, broken bytes and direction changes show up as hex
 * spellings. One scanner serves both the single-line and the multi-line output; the preview first
 * joins the lines with spaces and then passes the result through the single-line form. Removing
 * controls takes another route: it decodes to scalars, drops the unwanted ones and encodes again,
 * so bidirectional characters survive there. The search for those characters walks the bytes and
 * collects each scalar once.
 */
#include "vornkit/utilities/VornVisibleText.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace VornVisibleText {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr std::uint8_t deleteCharacter = 0x7F;
constexpr char32_t lastC1Control = 0x9F;
constexpr char32_t lineSeparator = 0x2028;
constexpr char32_t paragraphSeparator = 0x2029;

enum class LineBreaks { spelled, kept };

// Writes exactly `digits` hex digits, highest first, with leading zeros: 0x9B with four digits
// uses shifts 12, 8, 4 and 0 and gives "009b". Higher bits of a larger value would be dropped.
void appendHex(std::string& out, std::string_view prefix, std::uint32_t value, int digits)
{
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += hexDigits[(value >> shift) & 0x0F];
    }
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
    // The lead byte fixes the length, so validating exactly that many bytes checks this one
    // sequence and nothing after it. C3 28 gives 0 because 28 is no continuation byte.
    if (length == 0 || text.size() - index < length || !VornUtf8::isValid(text.substr(index, length))) {
        return 0;
    }
    return length;
}

// The scalar of a well-formed sequence of `length` bytes.
char32_t decoded(std::string_view sequence)
{
    // Indexed by the sequence length; entries 0 and 1 are fillers, as callers pass two to four
    // bytes. E2 80 AE starts as 0x2, becomes 0x80 and ends as 0x202E.
    constexpr std::uint8_t leadMasks[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t scalar = static_cast<std::uint8_t>(sequence[0]) & leadMasks[sequence.size()];
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        scalar = (scalar << 6) | (static_cast<std::uint8_t>(sequence[i]) & 0x3F);
    }
    return scalar;
}

// A carriage return stays only directly before a line feed. Alone, or as the last byte, it would
// send a terminal back to the start of the line and let later text overwrite it.
bool keptInLines(std::string_view text, std::size_t index)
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
        // The unsigned cast matters: where char is signed, bytes from 0x80 up would be negative
        // and pass the test for C0 controls.
        const auto byte = static_cast<std::uint8_t>(text[index]);
        if (byte < 0x20 || byte == deleteCharacter) {
            if (lineBreaks == LineBreaks::kept && keptInLines(text, index)) {
                out += text[index];
            } else {
                appendHex(out, "\\x", byte, 2);
            }
            ++index;
        } else if (byte < 0x80) {
            out += text[index];
            ++index;
        } else if (const std::size_t length = sequenceLength(text, index); length == 0) {
            // Only this byte is spelled and the scan resumes at the next one, so a cut-off E2 82
            // shows up as "\xe2\x82" and no byte is lost.
            appendHex(out, "\\x", byte, 2);
            ++index;
        } else {
            const std::string_view sequence = text.substr(index, length);
            // The Unicode line and paragraph separators end a line as surely as a line feed does.
            if (const char32_t scalar = decoded(sequence); scalar <= lastC1Control || scalar == lineSeparator ||
                                                            scalar == paragraphSeparator || isBidiFormatting(scalar)) {
                // Four digits are enough, since the largest scalar that gets here is U+2069.
                appendHex(out, "\\u", scalar, 4);
            } else {
                out.append(sequence);
            }
            index += length;
        }
    }
    return out;
}

} // namespace

std::string line(std::string_view text)
{
    return visible(text, LineBreaks::spelled);
}

// The breaks have to be replaced before `line` runs, which would otherwise spell them out.
std::string preview(std::string_view text)
{
    static constexpr std::string_view lineSeparatorUtf8 = "\u2028";
    static constexpr std::string_view paragraphSeparatorUtf8 = "\u2029";
    std::string joined;
    joined.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        const std::string_view rest = text.substr(index);
        // Tested before the single characters, or CR LF would become two spaces.
        if (rest.starts_with("\r\n")) {
            joined += ' ';
            index += 2;
        } else if (rest[0] == '\n' || rest[0] == '\r') {
            joined += ' ';
            ++index;
        } else if (rest.starts_with(lineSeparatorUtf8) || rest.starts_with(paragraphSeparatorUtf8)) {
            joined += ' ';
            // Both separators take three bytes in UTF-8, so the size of one serves for either.
            index += lineSeparatorUtf8.size();
        } else {
            // Copying byte by byte keeps longer sequences whole: the separators begin with E2,
            // which never occurs inside another well-formed sequence.
            joined += rest[0];
            ++index;
        }
    }
    return line(joined);
}

std::string lines(std::string_view text)
{
    return visible(text, LineBreaks::kept);
}

std::string withoutControls(std::string_view text)
{
    // Working on scalars lets a C1 control, two bytes in UTF-8, be removed as one unit.
    std::u32string scalars = VornUnicodeText::scalars(text);
    std::erase_if(scalars, [](char32_t scalar) {
        return scalar < 0x20 || (scalar >= deleteCharacter && scalar <= lastC1Control) || scalar == lineSeparator ||
               scalar == paragraphSeparator;
    });
    return VornUnicodeText::utf8(scalars);
}

// Plain direction marks such as U+200E lie outside both ranges, so the functions here leave them
// in the text.
bool isBidiFormatting(char32_t scalar) noexcept
{
    return (scalar >= 0x202A && scalar <= 0x202E) || (scalar >= 0x2066 && scalar <= 0x2069);
}

std::u32string bidiFormattingIn(std::string_view text)
{
    std::u32string found;
    // Every one of them is three bytes in UTF-8: E2 80 AA..AE and E2 81 A6..A9.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) != 0xE2) {
            continue;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        const auto third = static_cast<unsigned char>(text[i + 2]);
        if (second != 0x80 && second != 0x81) {
            continue;
        }
        const char32_t scalar = 0x2000 + ((second & 0x3F) << 6) + (third & 0x3F);
        // The two ranges hold nine scalars in all, so `found` stays tiny and a linear search is
        // enough to keep out duplicates.
        if (isBidiFormatting(scalar) && found.find(scalar) == std::u32string::npos) {
            found.push_back(scalar);
        }
    }
    return found;
}

} // namespace VornVisibleText
