/*
 * Walks UTF-8 bytes one sequence at a time with a single decoding step, which tells whether the
 * sequence is complete, invalid or cut off by the end of the bytes, and how many bytes to move on.
 * Validation stops at the first step that is not complete, repair puts one U+FFFD in place of each
 * such step, and the tail check asks the same step about the last three bytes. Nothing is
 * remembered between calls, so a stream reader has to carry held-back bytes itself.
 */
#include "vornkit/utilities/VornUtf8.h"

#include <cstdint>

namespace VornUtf8 {
namespace {

// `truncated` means every byte so far fits and the input ended, so more bytes may still complete
// it; `invalid` can't be cured by more input.
enum class StepStatus { complete, invalid, truncated };

struct Step {
    StepStatus status;
    std::size_t length; // bytes consumed: the whole sequence, or the maximal invalid subpart
};

// Decodes one sequence at `pos`, following the well-formed byte table of the Unicode standard.
Step step(std::string_view bytes, std::size_t pos) noexcept
{
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byteAt(pos);
    if (lead < 0x80) {
        return {StepStatus::complete, 1};
    }
    std::size_t need = 0;
    // Only the first continuation byte has a narrowed range. The limits for E0 and F0 shut out
    // overlong forms, the one for ED surrogates, and the one for F4 scalars above U+10FFFF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        // 80 to C1 and F5 to FF can't lead a sequence; one byte is consumed so that the caller
        // still advances.
        return {StepStatus::invalid, 1};
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (pos + k >= bytes.size()) {
            return {StepStatus::truncated, k};
        }
        const std::uint8_t next = byteAt(pos + k);
        const std::uint8_t min = k == 1 ? low : 0x80;
        const std::uint8_t max = k == 1 ? high : 0xBF;
        if (next < min || next > max) {
            // The byte that does not fit is left for the next step: E2 41 gives length 1, and the
            // 41 is then read as "A".
            return {StepStatus::invalid, k};
        }
    }
    return {StepStatus::complete, need + 1};
}

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

} // namespace

bool isValid(std::string_view bytes) noexcept
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Step s = step(bytes, pos);
        if (s.status != StepStatus::complete) {
            return false;
        }
        pos += s.length;
    }
    return true;
}

std::string repaired(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Step s = step(bytes, pos);
        if (s.status == StepStatus::complete) {
            out.append(bytes.substr(pos, s.length));
        } else {
            out.append(replacementCharacter);
        }
        // Every status has a length of at least 1, which is what ends this loop.
        pos += s.length;
    }
    return out;
}

std::size_t incompleteTailLength(std::string_view bytes) noexcept
{
    const std::size_t n = bytes.size();
    // A sequence has at most four bytes, so an unfinished one has at most three and can't start
    // earlier. For 61 E2 82 the result is 2; for the complete E2 82 AC it is 0.
    const std::size_t first = n > 3 ? n - 3 : 0;
    for (std::size_t pos = first; pos < n; ++pos) {
        const auto lead = static_cast<std::uint8_t>(bytes[pos]);
        if (lead >= 0x80 && lead < 0xC0) {
            continue; // a continuation byte never starts a sequence
        }
        const Step s = step(bytes, pos);
        if (s.status == StepStatus::truncated) {
            return n - pos;
        }
    }
    return 0;
}

} // namespace VornUtf8
