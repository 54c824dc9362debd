/*
 * Builds finite-state-entropy decoding tables and runs them over a bit stream read from its end.
 * forEachState works out each state's bit count and next-state base, and the two builders store
 * these in their own entry forms. The reader keeps unread bits in the low m_count bits of its
 * accumulator, with zeros above them. Decoding looks up the current state, pulls its bits and sets
 * the next state. Pulling never refills, so the caller must refill in time, and the starting state
 * must lie inside the table.
 */
#include "vornkit/compression/VornFSE.h"

#include <bit>

#include "vornkit/compression/VornLZFSEError.h"

namespace VornFSE {
namespace {

// Walks the states each symbol owns, in table order. A symbol of frequency f owns f consecutive states; each
// reads k or k - 1 bits so that together they cover the whole state range once.
template <typename Emit>
bool forEachState(std::span<const std::uint16_t> frequencies, std::size_t stateCount, Emit emit)
{
    std::size_t total = 0;
    for (std::uint16_t f : frequencies) {
        total += f;
    }
    // Keeps emit from being given a state past the table's end, and keeps each frequency within
    // stateCount, so that k below is not negative.
    if (total > stateCount) {
        return false;
    }
    const int stateLeadingZeros = std::countl_zero(static_cast<std::uint32_t>(stateCount));
    std::size_t next = 0;
    for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
        const std::uint32_t f = frequencies[symbol];
        if (f == 0) {
            continue;
        }
        // The arithmetic relies on stateCount being a power of two. With 8 states and f = 3, k is
        // 2 and wide is (16 >> 2) - 3 = 1. The first state reads 2 bits from base 4 (next states 4
        // to 7); the other two read 1 bit from bases 0 and 2 (0 to 1 and 2 to 3).
        const int k = std::countl_zero(f) - stateLeadingZeros;
        const std::uint32_t wide = static_cast<std::uint32_t>((2 * stateCount) >> k) - f;
        for (std::uint32_t j = 0; j < f; ++j) {
            unsigned bits = 0;
            std::int64_t delta = 0;
            if (j < wide) {
                bits = static_cast<unsigned>(k);
                delta = (static_cast<std::int64_t>(f + j) << k) - static_cast<std::int64_t>(stateCount);
            } else {
                bits = static_cast<unsigned>(k - 1);
                delta = static_cast<std::int64_t>(j - wide) << (k - 1);
            }
            // Every next state must stay inside the table, whatever bits are read.
            if (delta < 0 || delta + (std::int64_t {1} << bits) > static_cast<std::int64_t>(stateCount)) {
                // States emitted so far stay in the table, so a caller must not decode with it
                // after false.
                return false;
            }
            emit(next++, symbol, bits, static_cast<std::uint16_t>(delta));
        }
    }
    return true;
}

} // namespace

bool buildSymbolTable(std::span<const std::uint16_t> frequencies, std::span<SymbolEntry> table)
{
    // Cleared first because a sum below the table's size leaves the last states unwritten, and a
    // reused table would keep old entries there.
    for (SymbolEntry& entry : table) {
        entry = {};
    }
    return forEachState(frequencies, table.size(),
                        [&](std::size_t state, std::size_t symbol, unsigned bits, std::uint16_t delta) {
                            table[state] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(symbol), delta};
                        });
}

bool buildValueTable(std::span<const std::uint16_t> frequencies, std::span<const std::uint8_t> extraBits,
                     std::span<const std::uint32_t> bases, std::span<ValueEntry> table)
{
    for (ValueEntry& entry : table) {
        entry = {};
    }
    return forEachState(frequencies, table.size(),
                        [&](std::size_t state, std::size_t symbol, unsigned bits, std::uint16_t delta) {
                            // Counting the extra bits into the total lets decodeValue fetch state
                            // and value bits in one pull. extraBits and bases need an element for
                            // each symbol with a nonzero frequency.
                            table[state] = {static_cast<std::uint8_t>(bits + extraBits[symbol]), extraBits[symbol],
                                            delta, bases[symbol]};
                        });
}

BackwardBitReader::BackwardBitReader(std::span<const std::uint8_t> bytes, int finalBits, std::size_t errorOffset)
    : m_begin(bytes.data()), m_position(bytes.data() + bytes.size()), m_errorOffset(errorOffset)
{
    if (finalBits < -7 || finalBits > 0) {
        fail("bit count of the final accumulator out of range");
    }
    // The encoder's last flush left 7 whole bytes, or 8 with the top -finalBits bits unused.
    const std::size_t start = finalBits == 0 ? 7 : 8;
    if (bytes.size() < start) {
        fail("bit stream shorter than its final accumulator");
    }
    m_position -= start;
    // The last bytes are loaded in little-endian order, so the stream's final byte is on top and
    // is read first.
    for (std::size_t i = 0; i < start; ++i) {
        m_accumulator |= static_cast<std::uint64_t>(m_position[i]) << (8 * i);
    }
    // With finalBits -3, 8 bytes are loaded and 61 bits count; with 0, 7 bytes and 56 bits. The
    // count never exceeds 63, which keeps the shifts by m_count defined.
    m_count = static_cast<unsigned>(finalBits == 0 ? 56 : 64 + finalBits);
    if ((m_accumulator >> m_count) != 0) {
        fail("unused bits of the final accumulator are set");
    }
}

void BackwardBitReader::refill() noexcept
{
    // As many whole bytes as fit without passing 63 bits: with 50 bits held, 13 / 8 = 1 byte,
    // giving 58. Fewer are taken near the start of the stream, and a shortage shows only when pull
    // asks for too much.
    std::size_t wanted = (63 - m_count) / 8;
    const auto available = static_cast<std::size_t>(m_position - m_begin);
    if (wanted > available) {
        wanted = available;
    }
    if (wanted == 0) {
        return;
    }
    m_position -= wanted;
    std::uint64_t incoming = 0;
    for (std::size_t i = 0; i < wanted; ++i) {
        incoming |= static_cast<std::uint64_t>(m_position[i]) << (8 * i);
    }
    // Unread bits move up and stay ahead of the new ones, which lie earlier in the stream and are
    // read later.
    m_accumulator = (m_accumulator << (8 * wanted)) | incoming;
    m_count += static_cast<unsigned>(8 * wanted);
}

std::uint64_t BackwardBitReader::pull(unsigned count)
{
    // Checked before subtracting, as the unsigned count would wrap around.
    if (count > m_count) {
        fail("bit stream exhausted");
    }
    m_count -= count;
    const std::uint64_t result = m_accumulator >> m_count;
    // Clears the bits just handed out, so the next pull's plain right shift yields only its own
    // bits.
    m_accumulator &= (std::uint64_t {1} << m_count) - 1;
    return result;
}

std::uint8_t BackwardBitReader::decodeSymbol(std::span<const SymbolEntry> table, std::uint32_t& state)
{
    const SymbolEntry& entry = table[state];
    // forEachState has bounded delta plus the largest readable number, so the new state indexes
    // the same table again.
    state = entry.delta + static_cast<std::uint32_t>(pull(entry.bits));
    return entry.symbol;
}

std::uint32_t BackwardBitReader::decodeValue(std::span<const ValueEntry> table, std::uint32_t& state)
{
    const ValueEntry& entry = table[state];
    // State bits are on top and value bits below. With totalBits 5 and valueBits 2, a pulled 22
    // (binary 10110) adds 5 to delta and 2 to base.
    const std::uint64_t bits = pull(entry.totalBits);
    state = entry.delta + static_cast<std::uint32_t>(bits >> entry.valueBits);
    return entry.base + static_cast<std::uint32_t>(bits & ((std::uint64_t {1} << entry.valueBits) - 1));
}

void BackwardBitReader::fail(const char* detail) const
{
    throw VornLZFSEError(VornLZFSEError::Case::corruptBlock, m_errorOffset, detail);
}

} // namespace VornFSE
