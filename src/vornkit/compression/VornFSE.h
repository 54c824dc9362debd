#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Finite-state-entropy decoding as LZFSE uses it: tables built from normalised symbol frequencies, and a bit
// stream read backwards from the end of its bytes. Faults throw VornLZFSEError (corruptBlock) naming
// `errorOffset`, the input position of the block being decoded.
namespace VornFSE {

// Decodes one 8-bit symbol: the symbol, the number of bits to read, and the next state's base.
struct SymbolEntry {
    std::uint8_t bits = 0;
    std::uint8_t symbol = 0;
    std::uint16_t delta = 0;
};

// Decodes one value: `totalBits` are read at once; the low `valueBits` of them are added to `base`, the rest
// are added to `delta` to give the next state.
struct ValueEntry {
    std::uint8_t totalBits = 0;
    std::uint8_t valueBits = 0;
    std::uint16_t delta = 0;
    std::uint32_t base = 0;
};

// Fills `table` (one entry per state) from the frequencies, which must add up to at most the table's size.
// Returns false when they do not fit. States past the frequencies' sum stay zero (symbol 0, next state 0).
[[nodiscard]] bool buildSymbolTable(std::span<const std::uint16_t> frequencies, std::span<SymbolEntry> table);
[[nodiscard]] bool buildValueTable(std::span<const std::uint16_t> frequencies,
                                   std::span<const std::uint8_t> extraBits, std::span<const std::uint32_t> bases,
                                   std::span<ValueEntry> table);

// Reads a bit stream that the encoder wrote forwards and flushed in whole bytes: starting at the end of `bytes`
// and moving towards their start, the most recently written bits first. `finalBits` (-7 to 0) says how full the
// encoder's last accumulator was.
class BackwardBitReader {
public:
    BackwardBitReader(std::span<const std::uint8_t> bytes, int finalBits, std::size_t errorOffset);

    // Tops the accumulator up to at least 56 bits, or as far as the bytes allow.
    void refill() noexcept;
    // The next `count` bits (at most 56 since the last refill).
    [[nodiscard]] std::uint64_t pull(unsigned count);

    [[nodiscard]] std::uint8_t decodeSymbol(std::span<const SymbolEntry> table, std::uint32_t& state);
    [[nodiscard]] std::uint32_t decodeValue(std::span<const ValueEntry> table, std::uint32_t& state);

private:
    [[noreturn]] void fail(const char* detail) const;

    const std::uint8_t* m_begin;
    const std::uint8_t* m_position;
    std::uint64_t m_accumulator = 0;
    unsigned m_count = 0;
    std::size_t m_errorOffset;
};

} // namespace VornFSE
