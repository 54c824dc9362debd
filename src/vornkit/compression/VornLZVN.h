#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The LZVN block coding ("bvxn"): byte-aligned opcodes, each giving a run of literal bytes copied from the
// payload and/or a match copied from earlier output, ending with an end-of-stream opcode.
namespace VornLZVN {

inline constexpr std::uint32_t blockMagic = 0x6e787662; // "bvxn"

// Decodes `payload` (exactly the block's payload bytes) and appends `rawBytes` bytes to `output`. Matches may
// reach back into earlier blocks' output. Throws VornLZFSEError (corruptBlock or truncated) naming `offset`.
void decode(std::span<const std::uint8_t> payload, std::size_t rawBytes, std::vector<std::uint8_t>& output,
            std::size_t offset);

} // namespace VornLZVN
