#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kelo/core/crypto/VaultEnvelopeHeader.h"
#include "kelo/core/crypto/VaultHeaderLayout.h"

// Reading and writing the envelope header laid out in VaultHeaderLayout.h.
namespace VaultHeader {

// Checks, in this order: at least `minimumEnvelopeSize` bytes, the magic, the version, the round count;
// then returns the header. Offsets are relative to the start of `envelope`. Throws VaultCryptoError.
[[nodiscard]] VaultEnvelopeHeader decode(std::span<const std::uint8_t> envelope);

// The same checks on the first bytes of an envelope of `envelopeSize` bytes, before the rest is read: the size,
// then (from the first `headerSize` bytes) the magic, the version and the round count. Throws VaultCryptoError.
void checkStart(std::span<const std::uint8_t> start, std::uint64_t envelopeSize);

// The 53 header bytes, the round count big-endian. Writes the magic and version of the format, whatever the
// record's own fields say.
[[nodiscard]] std::array<std::uint8_t, headerSize> encode(std::uint32_t kdfRounds,
                                                         std::span<const std::uint8_t, saltSize> salt,
                                                         std::span<const std::uint8_t, nonceSize> nonce) noexcept;
[[nodiscard]] std::array<std::uint8_t, headerSize> encode(const VaultEnvelopeHeader& header) noexcept;

} // namespace VaultHeader
