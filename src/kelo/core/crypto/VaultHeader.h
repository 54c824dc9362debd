#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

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

// A decoded header. Decoding accepts only version 1 with a round count in range, so a decoded value always
// re-encodes to the bytes it came from.
struct VaultEnvelopeHeader {
    std::string magic = "VKV1";
    std::uint8_t version = VaultHeader::formatVersion;
    std::uint32_t kdfRounds = VaultHeader::defaultKDFRounds;
    std::array<std::uint8_t, VaultHeader::saltSize> salt{};
    std::array<std::uint8_t, VaultHeader::nonceSize> nonce{};

    bool operator==(const VaultEnvelopeHeader&) const = default;
};

namespace VaultHeader {

// Checks, in this order: at least `minimumEnvelopeSize` bytes, the magic, the version, the round count;
// then returns the header. Offsets are relative to the start of `envelope`. Throws VaultCryptoError.
[[nodiscard]] VaultEnvelopeHeader decode(std::span<const std::uint8_t> envelope);

// The 53 header bytes, the round count big-endian. Writes the magic and version of the format, whatever the
// record's own fields say.
[[nodiscard]] std::array<std::uint8_t, headerSize> encode(std::uint32_t kdfRounds,
                                                         std::span<const std::uint8_t, saltSize> salt,
                                                         std::span<const std::uint8_t, nonceSize> nonce) noexcept;
[[nodiscard]] std::array<std::uint8_t, headerSize> encode(const VaultEnvelopeHeader& header) noexcept;

} // namespace VaultHeader
