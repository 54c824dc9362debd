/*
 * Parses the two LZFSE header forms into one Header and turns the payload behind it into output
 * bytes. Both parsers end in the same range checks, so decode can size its buffers and index its
 * tables from the header without repeating them. Decoding first expands all literals into a side
 * buffer, then runs through the L, M, D triples, each copying L literals and then M bytes from D
 * back in the output. Frequency tables are judged only when decode builds its state tables from
 * them. The caller must have checked the output limit and cut the payload to the two stream sizes.
 */
#include "vornkit/compression/VornLZFSEBlock.h"

#include <cstring>

#include "vornkit/compression/VornFSE.h"
#include "vornkit/compression/VornLZFSEError.h"

namespace VornLZFSEBlock {
namespace {

using Case = VornLZFSEError::Case;

std::uint16_t load16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t load32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint64_t load64(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint64_t>(load32(bytes, at)) | (static_cast<std::uint64_t>(load32(bytes, at + 4)) << 32);
}

// Low byte first, so that load16 reads back the same value.
void store16(std::vector<std::uint8_t>& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void store32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    store16(bytes, static_cast<std::uint16_t>(value));
    store16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// The mask is built in 64 bits because the bvx2 header size takes a full 32-bit field, and
// shifting a 32-bit one by 32 would be undefined. The result is 32 bits wide, so `bits` must not
// exceed 32.
std::uint32_t field(std::uint64_t packed, unsigned offset, unsigned bits)
{
    return static_cast<std::uint32_t>((packed >> offset) & ((std::uint64_t {1} << bits) - 1));
}

// L, M and D values are coded as a symbol plus extra bits: symbol i stands for base[i] up to
// base[i] + 2^extra[i] - 1, and each base follows the previous range.
template <std::size_t N>
struct ValueCode {
    std::array<std::uint8_t, N> extraBits {};
    std::array<std::uint32_t, N> bases {};

    constexpr explicit ValueCode(const std::array<std::uint8_t, N>& extra) : extraBits(extra)
    {
        // bases[0] stays 0. For L the first 16 symbols have no extra bits and stand for 0 to 15;
        // symbol 16 has 2 bits and covers 16 to 19, symbol 17 has 3 and covers 20 to 27, and the
        // last starts at 60 and reaches 315.
        for (std::size_t i = 1; i < N; ++i) {
            bases[i] = bases[i - 1] + (std::uint32_t {1} << extraBits[i - 1]);
        }
    }
};

constexpr ValueCode<lSymbols> lCode({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8});
constexpr ValueCode<mSymbols> mCode({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11});
// Symbols 0 to 3 stand for distances 0 to 3, symbol 4 for 4 to 5, symbol 8 for 12 to 15. The last
// one starts at 229372 and reaches 262139.
constexpr ValueCode<dSymbols> dCode([] {
    std::array<std::uint8_t, dSymbols> extra {};
    for (std::size_t i = 0; i < dSymbols; ++i) {
        extra[i] = static_cast<std::uint8_t>(i / 4); // four symbols per extra-bit width, 0 to 15
    }
    return extra;
}());

// Frequencies in a bvx2 header: a prefix code read from the low bits up. Low bits ...0: 2 bits, value 0-1;
// ..01: 3 bits, value 2-3; .011: 5 bits, value 4-7; 0111: 8 bits, value 8 + next 4 bits; 1111: 14 bits,
// value 24 + next 10 bits.
std::uint16_t decodeFrequency(std::uint32_t bits, unsigned& length)
{
    // The tests go from the shortest prefix to the longest, and each relies on the earlier ones
    // having failed. `length` is set even when fewer bits are really available, so the caller has
    // to compare it with what it holds.
    if ((bits & 1) == 0) {
        length = 2;
        return static_cast<std::uint16_t>((bits >> 1) & 1);
    }
    if ((bits & 3) == 1) {
        length = 3;
        return static_cast<std::uint16_t>(2 + ((bits >> 2) & 1));
    }
    if ((bits & 7) == 3) {
        length = 5;
        return static_cast<std::uint16_t>(4 + ((bits >> 3) & 3));
    }
    // For bits 01010111 the low four are 0111 and the next four are 5, which gives the frequency
    // 13 and a length of 8.
    if ((bits & 15) == 7) {
        length = 8;
        return static_cast<std::uint16_t>(8 + ((bits >> 4) & 0xf));
    }
    length = 14;
    return static_cast<std::uint16_t>(24 + ((bits >> 4) & 0x3ff));
}

// `at`, `accumulator` and `count` belong to the caller because the four tables form one unbroken
// bit stream: a table may start in the middle of a byte, with bits already loaded for the one
// before. The calls must therefore follow the stored order L, M, D, literals.
template <std::size_t N>
void readFrequencies(std::array<std::uint16_t, N>& target, std::span<const std::uint8_t> bytes, std::size_t& at,
                     std::uint32_t& accumulator, unsigned& count, std::size_t offset)
{
    for (std::uint16_t& frequency : target) {
        // Tops up to at least 25 bits while bytes remain, more than the longest code of 14. New
        // bytes go above the bits still unread.
        while (at < bytes.size() && count + 8 <= 32) {
            accumulator |= static_cast<std::uint32_t>(bytes[at++]) << count;
            count += 8;
        }
        unsigned length = 0;
        frequency = decodeFrequency(accumulator, length);
        // Past the end the missing bits read as zero, which would pass for a valid 2-bit code.
        // Comparing with `count` is what stops made-up frequencies.
        if (length > count) {
            throw VornLZFSEError(Case::corruptBlock, offset, "frequency table runs past its header");
        }
        accumulator >>= length;
        count -= length;
    }
}

// The last step of both parsers. It bounds the values decode allocates and indexes by; raw size,
// payload sizes and frequencies are left to the caller and to decode.
void validate(const Header& header, std::size_t offset)
{
    const auto corrupt = [offset](const char* detail) { throw VornLZFSEError(Case::corruptBlock, offset, detail); };
    if (header.literalCount > maximumLiterals) {
        corrupt("too many literals");
    }
    if (header.matchCount > maximumMatches) {
        corrupt("too many matches");
    }
    // The bvx2 form cannot fail this test, since three bits less 7 always give -7 to 0. A bvx1
    // header stores full 32-bit values and can.
    if (header.literalBits < -7 || header.literalBits > 0 || header.lmdBits < -7 || header.lmdBits > 0) {
        corrupt("final bit count out of range");
    }
    for (std::uint16_t state : header.literalStates) {
        if (state >= literalStates) {
            corrupt("literal state out of range");
        }
    }
    // Needed for both forms: bvx2 gives these states 10 bits, up to 1023, but the L and M tables
    // have 64 entries and the D table 256.
    if (header.lState >= lStates || header.mState >= mStates || header.dState >= dStates) {
        corrupt("L, M or D state out of range");
    }
}

} // namespace

ParsedHeader parseV1(std::span<const std::uint8_t> block, std::size_t offset)
{
    // Field table (little-endian): 0 magic, 4 raw bytes, 8 payload bytes, 12 literal count, 16 match count,
    // 20 literal payload bytes, 24 LMD payload bytes, 28 literal bits (signed), 32 four literal states,
    // 40 LMD bits (signed), 44 L state, 46 M state, 48 D state, 50 L frequencies (20), 90 M frequencies (20),
    // 130 D frequencies (64), 258 literal frequencies (256), 770 two bytes of padding.
    if (block.size() < v1HeaderBytes) {
        throw VornLZFSEError(Case::truncated, offset, "bvx1 header");
    }
    Header h;
    h.rawBytes = load32(block, 4);
    h.payloadBytes = load32(block, 8);
    h.literalCount = load32(block, 12);
    h.matchCount = load32(block, 16);
    h.literalPayloadBytes = load32(block, 20);
    h.lmdPayloadBytes = load32(block, 24);
    h.literalBits = static_cast<std::int32_t>(load32(block, 28));
    for (std::size_t i = 0; i < 4; ++i) {
        h.literalStates[i] = load16(block, 32 + 2 * i);
    }
    h.lmdBits = static_cast<std::int32_t>(load32(block, 40));
    h.lState = load16(block, 44);
    h.mState = load16(block, 46);
    h.dState = load16(block, 48);
    // The four loops share this cursor and must keep the stored order: 50, 90, 130 and 258 are the
    // starts, and 770 is the end.
    std::size_t at = 50;
    for (std::uint16_t& f : h.lFrequencies) {
        f = load16(block, at);
        at += 2;
    }
    for (std::uint16_t& f : h.mFrequencies) {
        f = load16(block, at);
        at += 2;
    }
    for (std::uint16_t& f : h.dFrequencies) {
        f = load16(block, at);
        at += 2;
    }
    for (std::uint16_t& f : h.literalFrequencies) {
        f = load16(block, at);
        at += 2;
    }
    validate(h, offset);
    return {h, v1HeaderBytes};
}

ParsedHeader parseV2(std::span<const std::uint8_t> block, std::size_t offset)
{
    // 0 magic, 4 raw bytes, then three packed 64-bit words:
    //   word 0: literal count (20 bits), literal payload bytes (20), match count (20), literal bits + 7 (3)
    //   word 1: four literal states (10 bits each), LMD payload bytes (20), LMD bits + 7 (3)
    //   word 2: header size in bytes (32), L state (10), M state (10), D state (10)
    // then the coded frequency tables up to the header size.
    if (block.size() < v2FixedHeaderBytes) {
        throw VornLZFSEError(Case::truncated, offset, "bvx2 header");
    }
    Header h;
    h.rawBytes = load32(block, 4);
    const std::uint64_t w0 = load64(block, 8);
    const std::uint64_t w1 = load64(block, 16);
    const std::uint64_t w2 = load64(block, 24);
    h.literalCount = field(w0, 0, 20);
    h.literalPayloadBytes = field(w0, 20, 20);
    h.matchCount = field(w0, 40, 20);
    h.literalBits = static_cast<std::int32_t>(field(w0, 60, 3)) - 7;
    for (unsigned i = 0; i < 4; ++i) {
        h.literalStates[i] = static_cast<std::uint16_t>(field(w1, 10 * i, 10));
    }
    h.lmdPayloadBytes = field(w1, 40, 20);
    h.lmdBits = static_cast<std::int32_t>(field(w1, 60, 3)) - 7;
    const std::size_t headerBytes = field(w2, 0, 32);
    h.lState = static_cast<std::uint16_t>(field(w2, 32, 10));
    h.mState = static_cast<std::uint16_t>(field(w2, 42, 10));
    h.dState = static_cast<std::uint16_t>(field(w2, 52, 10));
    h.payloadBytes = h.literalPayloadBytes + h.lmdPayloadBytes;
    // Checked before the subtraction below, which would wrap for a size under 32. This comes first
    // so that an impossible size is reported as corrupt, and only a plausible one that exceeds the
    // input as truncated.
    if (headerBytes < v2FixedHeaderBytes || headerBytes > v2MaximumHeaderBytes) {
        throw VornLZFSEError(Case::corruptBlock, offset, "bvx2 header size out of range");
    }
    if (headerBytes > block.size()) {
        throw VornLZFSEError(Case::truncated, offset, "bvx2 frequency tables");
    }
    // A header of exactly 32 bytes carries no tables and leaves all frequencies zero. If all 360
    // frequencies are 0 or 1, each takes 2 bits, so the tables fill 90 bytes and the header size
    // is 122.
    if (headerBytes > v2FixedHeaderBytes) {
        const std::span<const std::uint8_t> tables = block.subspan(v2FixedHeaderBytes, headerBytes - v2FixedHeaderBytes);
        std::size_t at = 0;
        std::uint32_t accumulator = 0;
        unsigned count = 0;
        readFrequencies(h.lFrequencies, tables, at, accumulator, count, offset);
        readFrequencies(h.mFrequencies, tables, at, accumulator, count, offset);
        readFrequencies(h.dFrequencies, tables, at, accumulator, count, offset);
        readFrequencies(h.literalFrequencies, tables, at, accumulator, count, offset);
        // The tables must fill their bytes exactly, leaving less than one byte of padding bits.
        if (at != tables.size() || count >= 8) {
            throw VornLZFSEError(Case::corruptBlock, offset, "frequency tables do not fill their header");
        }
    }
    validate(h, offset);
    return {h, headerBytes};
}

// Writes the fields in the order parseV1 reads them and checks none of them, so a header with bad
// values can be encoded too.
std::vector<std::uint8_t> encodeV1(const Header& h)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(v1HeaderBytes);
    store32(bytes, v1Magic);
    store32(bytes, h.rawBytes);
    // Written as the sum of the two streams; h.payloadBytes is ignored, so a header where they
    // differ does not come back equal from parseV1.
    store32(bytes, h.literalPayloadBytes + h.lmdPayloadBytes);
    store32(bytes, h.literalCount);
    store32(bytes, h.matchCount);
    store32(bytes, h.literalPayloadBytes);
    store32(bytes, h.lmdPayloadBytes);
    // A negative count keeps its two's complement bits, so -3 is stored as 0xfffffffd and parseV1
    // casts it back.
    store32(bytes, static_cast<std::uint32_t>(h.literalBits));
    for (std::uint16_t state : h.literalStates) {
        store16(bytes, state);
    }
    store32(bytes, static_cast<std::uint32_t>(h.lmdBits));
    store16(bytes, h.lState);
    store16(bytes, h.mState);
    store16(bytes, h.dState);
    for (std::uint16_t f : h.lFrequencies) {
        store16(bytes, f);
    }
    for (std::uint16_t f : h.mFrequencies) {
        store16(bytes, f);
    }
    for (std::uint16_t f : h.dFrequencies) {
        store16(bytes, f);
    }
    for (std::uint16_t f : h.literalFrequencies) {
        store16(bytes, f);
    }
    // The fields end at 770; this adds the two zero padding bytes.
    bytes.resize(v1HeaderBytes, 0);
    return bytes;
}

void decode(const Header& h, std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& output,
            std::size_t offset)
{
    // Errors carry the start of the block, not the place inside it where decoding failed.
    const auto corrupt = [offset](const char* detail) { throw VornLZFSEError(Case::corruptBlock, offset, detail); };

    std::vector<VornFSE::SymbolEntry> literalTable(literalStates);
    std::array<VornFSE::ValueEntry, lStates> lTable {};
    std::array<VornFSE::ValueEntry, mStates> mTable {};
    std::array<VornFSE::ValueEntry, dStates> dTable {};
    if (!VornFSE::buildSymbolTable(h.literalFrequencies, literalTable) ||
        !VornFSE::buildValueTable(h.lFrequencies, lCode.extraBits, lCode.bases, lTable) ||
        !VornFSE::buildValueTable(h.mFrequencies, mCode.extraBits, mCode.bases, mTable) ||
        !VornFSE::buildValueTable(h.dFrequencies, dCode.extraBits, dCode.bases, dTable)) {
        corrupt("frequency table does not fit its states");
    }

    // Literals: four interleaved states, in groups of four (the encoder pads the count to a multiple of 4).
    std::vector<std::uint8_t> literals((h.literalCount + 3) & ~std::uint32_t {3});
    {
        VornFSE::BackwardBitReader reader(payload.first(h.literalPayloadBytes), h.literalBits, offset);
        std::array<std::uint32_t, 4> states {h.literalStates[0], h.literalStates[1], h.literalStates[2],
                                              h.literalStates[3]};
        // Each lane keeps its own state, but all four read from one bit stream, so lane order
        // matters. A table of 1024 states takes at most 10 bits per symbol, so a group needs up to
        // 40 bits from its refill.
        for (std::size_t i = 0; i < literals.size(); i += 4) {
            reader.refill();
            for (std::size_t lane = 0; lane < 4; ++lane) {
                literals[i + lane] = reader.decodeSymbol(literalTable, states[lane]);
            }
        }
    }

    const std::size_t start = output.size();
    const std::size_t end = start + h.rawBytes;
    // Grown once to the final size, so pointers into the output stay valid through the loop. If
    // decoding throws, the vector keeps the added bytes, and the caller has to discard it.
    output.resize(end);
    std::size_t position = start;
    std::size_t literalPosition = 0;
    std::uint32_t state[3] = {h.lState, h.mState, h.dState};
    std::uint32_t distance = 0;
    VornFSE::BackwardBitReader reader(payload.subspan(h.literalPayloadBytes, h.lmdPayloadBytes), h.lmdBits, offset);
    for (std::uint32_t match = 0; match < h.matchCount; ++match) {
        // One refill covers L, M and D: at most 14 + 17 + 23 bits.
        reader.refill();
        // The three values share one bit stream and must be read in the order L, M, D.
        const std::uint32_t l = reader.decodeValue(lTable, state[0]);
        const std::uint32_t m = reader.decodeValue(mTable, state[1]);
        const std::uint32_t d = reader.decodeValue(dTable, state[2]);
        if (d != 0) {
            distance = d; // zero repeats the previous distance
        }
        // literalPosition never exceeds literalCount, so the subtraction cannot wrap.
        if (l > h.literalCount - literalPosition) {
            corrupt("literal run past the block's literals");
        }
        // Covers the literals and the match together before either is written. The sum is taken in
        // size_t, and position never passes end.
        if (static_cast<std::size_t>(l) + m > end - position) {
            corrupt("match runs past the block's size");
        }
        if (l != 0) { // both buffers may be empty, and memcpy must not see their null pointers
            std::memcpy(output.data() + position, literals.data() + literalPosition, l);
        }
        position += l;
        literalPosition += l;
        // A triple with literals only skips the distance check, yet a nonzero distance it carried
        // is already kept for later repeats.
        if (m == 0) {
            continue;
        }
        // Zero means a repeat before the block has given any distance. `position` counts from the
        // start of the whole output, so a match may reach into earlier blocks but not before the
        // first byte.
        if (distance == 0 || distance > position) {
            corrupt("match distance before the start of the output");
        }
        std::uint8_t* target = output.data() + position;
        if (distance >= m) {
            std::memcpy(target, target - distance, m);
        } else {
            // Source and target overlap, and copying forward byte by byte repeats the pattern:
            // after "ab", distance 2 and length 5 give "ababa". The index is signed because it
            // starts out negative.
            for (std::uint32_t i = 0; i < m; ++i) {
                target[i] = target[static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(distance)];
            }
        }
        position += m;
    }
    // Running over was already refused above, so this catches matches that end before the block is
    // full.
    if (position != end) {
        corrupt("block decodes to a size other than its header says");
    }
}

} // namespace VornLZFSEBlock
