#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Decoder of the LZFSE stream format: a sequence of blocks, each opened by a 4-byte little-endian magic, ending
// with the end-of-stream block "bvx$". Block kinds: "bvx-" stored bytes, "bvxn" LZVN, "bvx1" LZFSE with plain
// frequency tables, "bvx2" LZFSE with packed tables. Every length and table is checked; input is untrusted.
namespace VornLZFSE {

inline constexpr std::size_t defaultMaximumOutput = 32U * 1024U * 1024U;

// The whole decompressed content. Throws VornLZFSEError on damaged, truncated or unknown input and when the
// output would exceed `maximumOutput` bytes.
[[nodiscard]] std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> input,
                                                   std::size_t maximumOutput = defaultMaximumOutput);

} // namespace VornLZFSE
