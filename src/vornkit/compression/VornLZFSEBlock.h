#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The LZFSE-coded blocks "bvx1" (frequency tables stored plainly) and "bvx2" (header fields packed, frequency
// tables in a variable-length code). Both carry the same header content; the payload that follows the header
// is the literal bit stream, then the literal/match/distance (LMD) bit stream.
namespace VornLZFSEBlock {

inline constexpr std::uint32_t v1Magic = 0x31787662;           // "bvx1"
inline constexpr std::uint32_t v2Magic = 0x32787662;           // "bvx2"
inline constexpr std::size_t v1HeaderBytes = 772;               // 770 bytes of fields, padded to a multiple of 4
inline constexpr std::size_t v2FixedHeaderBytes = 32;
inline constexpr std::size_t v2MaximumHeaderBytes = 32 + 720;  // every frequency on 16 bits at most
inline constexpr std::uint32_t maximumLiterals = 40000;
inline constexpr std::uint32_t maximumMatches = 10000;

inline constexpr std::size_t lSymbols = 20;
inline constexpr std::size_t mSymbols = 20;
inline constexpr std::size_t dSymbols = 64;
inline constexpr std::size_t literalSymbols = 256;
inline constexpr std::size_t lStates = 64;
inline constexpr std::size_t mStates = 64;
inline constexpr std::size_t dStates = 256;
inline constexpr std::size_t literalStates = 1024;

struct Header {
    std::uint32_t rawBytes = 0;
    std::uint32_t payloadBytes = 0; // stored by bvx1 only; informative
    std::uint32_t literalCount = 0;
    std::uint32_t matchCount = 0;
    std::uint32_t literalPayloadBytes = 0;
    std::uint32_t lmdPayloadBytes = 0;
    std::int32_t literalBits = 0;
    std::array<std::uint16_t, 4> literalStates {};
    std::int32_t lmdBits = 0;
    std::uint16_t lState = 0;
    std::uint16_t mState = 0;
    std::uint16_t dState = 0;
    std::array<std::uint16_t, lSymbols> lFrequencies {};
    std::array<std::uint16_t, mSymbols> mFrequencies {};
    std::array<std::uint16_t, dSymbols> dFrequencies {};
    std::array<std::uint16_t, literalSymbols> literalFrequencies {};

    bool operator==(const Header&) const = default;
};

struct ParsedHeader {
    Header header;
    std::size_t headerBytes = 0;
};

// `block` starts at the block's magic and runs to the end of the input; `offset` is its input position, for
// errors. Throws VornLZFSEError: truncated when the header does not fit, corruptBlock when a field is out of range.
[[nodiscard]] ParsedHeader parseV1(std::span<const std::uint8_t> block, std::size_t offset);
[[nodiscard]] ParsedHeader parseV2(std::span<const std::uint8_t> block, std::size_t offset);

// The bvx1 form of a header (used to build streams by hand).
[[nodiscard]] std::vector<std::uint8_t> encodeV1(const Header& header);

// Decodes the payload (literal then LMD bytes) and appends header.rawBytes bytes to `output`; matches may reach
// back into earlier blocks' output. The caller has checked the output limit.
void decode(const Header& header, std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& output,
            std::size_t offset);

} // namespace VornLZFSEBlock
