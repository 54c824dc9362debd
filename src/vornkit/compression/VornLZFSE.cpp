/*
 * Walks the compressed stream block by block and returns the joined output. One cursor into the
 * input finds each block, and its magic picks the handler: stored bytes are copied here, while the
 * LZVN and LZFSE decoders append to the same vector, so their matches can reach into earlier
 * blocks. Each data block has its header and payload size checked against the input and its raw
 * size checked against the output limit before it is decoded, and the cursor moves on last. The
 * loop returns only at an end-of-stream block.
 */
#include "vornkit/compression/VornLZFSE.h"

#include <cstdint>

#include "vornkit/compression/VornLZFSEBlock.h"
#include "vornkit/compression/VornLZFSEError.h"
#include "vornkit/compression/VornLZVN.h"

namespace VornLZFSE {
namespace {

using Case = VornLZFSEError::Case;

constexpr std::uint32_t endOfStreamMagic = 0x24787662; // "bvx$"
constexpr std::uint32_t storedMagic = 0x2d787662;      // "bvx-"

// Does no bounds check of its own, so the tests on `left` in decompress must come before each
// call.
std::uint32_t load32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

} // namespace

std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> input, std::size_t maximumOutput)
{
    std::vector<std::uint8_t> output;
    std::size_t at = 0;
    // Every match that adds a byte is paid for by the output limit; this also bounds the ones that add none,
    // so that a chain of blocks full of empty matches cannot spin for long.
    std::size_t matchesLeft = maximumOutput > SIZE_MAX - VornLZFSEBlock::maximumMatches
                                  ? SIZE_MAX
                                  : maximumOutput + VornLZFSEBlock::maximumMatches;
    // Only checks and allocates nothing. Output never passes the limit, so the subtraction cannot
    // wrap. With a limit of 100 and 90 bytes written, a block claiming 11 is refused before the
    // vector grows.
    const auto reserveOutput = [&](std::size_t rawBytes) {
        if (rawBytes > maximumOutput - output.size()) {
            throw VornLZFSEError(Case::outputTooLarge, at, "");
        }
    };
    for (;;) {
        const std::size_t left = input.size() - at;
        if (left < 4) {
            throw VornLZFSEError(Case::truncated, at, "no end-of-stream block");
        }
        const std::uint32_t magic = load32(input, at);
        const std::span<const std::uint8_t> block = input.subspan(at);
        switch (magic) {
        case endOfStreamMagic:
            // The end block must be the last four bytes of the input; the error points at the
            // first byte after it.
            if (left != 4) {
                throw VornLZFSEError(Case::trailingBytes, at + 4, "");
            }
            return output;
        case storedMagic: {
            // 0 magic, 4 byte count, 8 the bytes themselves
            if (left < 8) {
                throw VornLZFSEError(Case::truncated, at, "bvx- header");
            }
            const std::uint32_t rawBytes = load32(input, at + 4);
            // `left` is at least 8 here, so this subtraction cannot wrap, while adding 8 to the
            // 32-bit count could.
            if (rawBytes > left - 8) {
                throw VornLZFSEError(Case::truncated, at, "bvx- bytes");
            }
            reserveOutput(rawBytes);
            output.insert(output.end(), block.begin() + 8, block.begin() + 8 + rawBytes);
            at += 8 + rawBytes;
            break;
        }
        case VornLZVN::blockMagic: {
            // 0 magic, 4 raw bytes, 8 payload bytes, 12 payload
            if (left < 12) {
                throw VornLZFSEError(Case::truncated, at, "bvxn header");
            }
            const std::uint32_t rawBytes = load32(input, at + 4);
            const std::uint32_t payloadBytes = load32(input, at + 8);
            if (payloadBytes > left - 12) {
                throw VornLZFSEError(Case::truncated, at, "bvxn payload");
            }
            reserveOutput(rawBytes);
            VornLZVN::decode(block.subspan(12, payloadBytes), rawBytes, output, at);
            at += 12 + payloadBytes;
            break;
        }
        case VornLZFSEBlock::v1Magic:
        case VornLZFSEBlock::v2Magic: {
            const VornLZFSEBlock::ParsedHeader parsed = magic == VornLZFSEBlock::v1Magic
                                                            ? VornLZFSEBlock::parseV1(block, at)
                                                            : VornLZFSEBlock::parseV2(block, at);
            // Uses the two stream sizes that decode slices by, not the payload size stored in a
            // bvx1 header. Both parsers reject a header longer than the block, so the subtraction
            // below cannot wrap.
            const std::size_t payloadBytes =
                static_cast<std::size_t>(parsed.header.literalPayloadBytes) + parsed.header.lmdPayloadBytes;
            if (payloadBytes > left - parsed.headerBytes) {
                throw VornLZFSEError(Case::truncated, at, "LZFSE payload");
            }
            reserveOutput(parsed.header.rawBytes);
            // The budget is shared by all LZFSE blocks of the stream. With a limit of 100 it
            // starts at 10100, so after a block of 10000 matches only 100 remain.
            if (parsed.header.matchCount > matchesLeft) {
                throw VornLZFSEError(Case::corruptBlock, at, "more matches than the output limit allows");
            }
            matchesLeft -= parsed.header.matchCount;
            VornLZFSEBlock::decode(parsed.header, block.subspan(parsed.headerBytes, payloadBytes), output, at);
            at += parsed.headerBytes + payloadBytes;
            break;
        }
        default:
            throw VornLZFSEError(Case::unknownBlock, at, "");
        }
    }
}

} // namespace VornLZFSE
