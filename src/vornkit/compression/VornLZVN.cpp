#include "vornkit/compression/VornLZVN.h"

#include <cstring>

#include "vornkit/compression/VornLZFSEError.h"

namespace VornLZVN {
namespace {

using Case = VornLZFSEError::Case;

// What one opcode asks for: read `length` opcode bytes, then copy `literals` bytes from the payload, then copy
// `match` bytes from `distance` back in the output (the previous distance when `distance` is 0).
struct Command {
    std::size_t length = 1;
    std::size_t literals = 0;
    std::size_t match = 0;
    std::size_t distance = 0;
};

enum class Kind { command, endOfStream, nop, undefined };

// Opcode forms (bits of the first byte, high to low; L literal count, M match length, D distance):
//   LLMMMDDD + 1 byte     small distance: D = DDD:byte, M = MMM + 3      (DDD not 110 or 111)
//   LLMMM111 + 2 bytes    large distance: D = 16 bits little-endian, M = MMM + 3
//   LLMMM110              previous distance, M = MMM + 3
//   101LLMMM + 2 bytes    medium distance: M = (MMM:low 2 bits of the 16-bit word) + 3, D = word >> 2
//   1110LLLL / 11100000 + 1 byte   literals only: L = LLLL, or byte + 16
//   1111MMMM / 11110000 + 1 byte   match at the previous distance only: M = MMMM, or byte + 16
//   00000110 end of stream (8 bytes with padding); 00001110, 00010110 no-op; other 00xxx110 and 0111xxxx undefined
Kind classify(std::uint8_t op)
{
    if (op == 0x06) {
        return Kind::endOfStream;
    }
    if (op == 0x0e || op == 0x16) {
        return Kind::nop;
    }
    if ((op < 0x40 && (op & 7) == 6) || (op >= 0x70 && op < 0x80)) {
        return Kind::undefined;
    }
    return Kind::command;
}

} // namespace

void decode(std::span<const std::uint8_t> payload, std::size_t rawBytes, std::vector<std::uint8_t>& output,
            std::size_t offset)
{
    const auto fail = [offset](Case errorCase, const char* detail) { throw VornLZFSEError(errorCase, offset, detail); };
    const std::size_t start = output.size();
    const std::size_t end = start + rawBytes;
    output.resize(end);
    std::size_t position = start;
    std::size_t at = 0;
    std::size_t previousDistance = 0;

    for (;;) {
        if (at >= payload.size()) {
            fail(Case::truncated, "LZVN payload ends without an end-of-stream opcode");
        }
        const std::uint8_t op = payload[at];
        const std::size_t left = payload.size() - at;
        const auto need = [&](std::size_t bytes) {
            if (bytes > left) {
                fail(Case::truncated, "LZVN opcode runs past the payload");
            }
        };
        const Kind kind = classify(op);
        if (kind == Kind::endOfStream) {
            need(8);
            at += 8;
            break;
        }
        if (kind == Kind::nop) {
            ++at;
            continue;
        }
        if (kind == Kind::undefined) {
            fail(Case::corruptBlock, "undefined LZVN opcode");
        }

        Command c;
        if (op >= 0xf0) {
            if (op == 0xf0) {
                need(2);
                c = {2, 0, static_cast<std::size_t>(payload[at + 1]) + 16, 0};
            } else {
                c = {1, 0, static_cast<std::size_t>(op & 0x0f), 0};
            }
        } else if (op >= 0xe0) {
            if (op == 0xe0) {
                need(2);
                c = {2, static_cast<std::size_t>(payload[at + 1]) + 16, 0, 0};
            } else {
                c = {1, static_cast<std::size_t>(op & 0x0f), 0, 0};
            }
        } else if (op >= 0xa0 && op < 0xc0) {
            need(3);
            const std::size_t word = payload[at + 1] | (static_cast<std::size_t>(payload[at + 2]) << 8);
            c = {3, static_cast<std::size_t>((op >> 3) & 3), (((op & 7u) << 2) | (word & 3)) + 3, word >> 2};
            if (c.distance == 0) {
                fail(Case::corruptBlock, "LZVN distance of zero");
            }
        } else {
            const std::size_t literals = op >> 6;
            const std::size_t match = ((op >> 3) & 7u) + 3;
            switch (op & 7) {
            case 6:
                c = {1, literals, match, 0};
                break;
            case 7:
                need(3);
                c = {3, literals, match, payload[at + 1] | (static_cast<std::size_t>(payload[at + 2]) << 8)};
                break;
            default:
                need(2);
                c = {2, literals, match, (static_cast<std::size_t>(op & 7) << 8) | payload[at + 1]};
                break;
            }
            if (c.distance == 0 && (op & 7) != 6) {
                fail(Case::corruptBlock, "LZVN distance of zero");
            }
        }

        need(c.length + c.literals);
        if (c.literals + c.match > end - position) {
            fail(Case::corruptBlock, "LZVN output runs past the block's size");
        }
        std::memcpy(output.data() + position, payload.data() + at + c.length, c.literals);
        at += c.length + c.literals;
        position += c.literals;
        if (c.match == 0) {
            continue;
        }
        const std::size_t distance = c.distance != 0 ? c.distance : previousDistance;
        if (distance == 0 || distance > position) {
            fail(Case::corruptBlock, "LZVN match before the start of the output");
        }
        previousDistance = distance;
        std::uint8_t* target = output.data() + position;
        for (std::size_t i = 0; i < c.match; ++i) {
            target[i] = *(target + i - distance);
        }
        position += c.match;
    }
    if (position != end) {
        fail(Case::corruptBlock, "LZVN block decodes to a size other than its header says");
    }
    if (at != payload.size()) {
        fail(Case::corruptBlock, "bytes after the LZVN end-of-stream opcode");
    }
}

} // namespace VornLZVN
