#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The fixed 53-byte header of the vault envelope, which also holds the format's constants. Decoding and
// encoding only: the header is the AES-GCM associated data, so no crypto happens here.
namespace VaultHeader {

inline constexpr std::array<std::uint8_t, 4> magicBytes{'V', 'K', 'V', '1'};
inline constexpr std::uint8_t formatVersion = 1;
inline constexpr std::uint32_t defaultKDFRounds = 310'000;
inline constexpr std::uint32_t minimumKDFRounds = 10'000;
inline constexpr std::uint32_t maximumKDFRounds = 5'000'000;
inline constexpr std::size_t magicSize = magicBytes.size();
inline constexpr std::size_t versionSize = 1;
inline constexpr std::size_t roundsSize = 4;
inline constexpr std::size_t saltSize = 32;
inline constexpr std::size_t nonceSize = 12;
inline constexpr std::size_t tagSize = 16;
inline constexpr std::size_t keySize = 32;
inline constexpr std::size_t versionOffset = magicSize;
inline constexpr std::size_t roundsOffset = versionOffset + versionSize;
inline constexpr std::size_t saltOffset = roundsOffset + roundsSize;
inline constexpr std::size_t nonceOffset = saltOffset + saltSize;
inline constexpr std::size_t headerSize = nonceOffset + nonceSize;
// An envelope of an empty plaintext: header and tag.
inline constexpr std::size_t minimumEnvelopeSize = headerSize + tagSize;

static_assert(headerSize == 53);

} // namespace VaultHeader
