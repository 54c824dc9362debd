/*
 * Converts the fixed header at the front of a vault envelope to a record and back. The early check
 * and the full decoder share one validation routine, so both refuse the same header with the same
 * error, and fields are copied out only once it has passed. Encoding does not check the round
 * count: callers must pass one in range for the bytes to decode again.
 */
#include "kelo/core/crypto/VaultHeader.h"

#include <algorithm>

#include "kelo/core/crypto/VaultCryptoError.h"

// Envelope layout (offsets in bytes):
//   0   4   magic "VKV1"
//   4   1   version, 1
//   5   4   PBKDF2 round count, unsigned big-endian
//   9  32   PBKDF2 salt
//  41  12   AES-GCM nonce
//  53   n   ciphertext (n = plaintext length, may be 0)
//  53+n 16  GCM tag
// The first 53 bytes are the associated data of the seal.

namespace VaultHeader {

namespace {

// `envelopeSize` is the size of the whole envelope, while `envelope` may hold just its start;
// hence two separate length conditions, 69 bytes and 53.
std::uint32_t checkedFields(std::span<const std::uint8_t> envelope, std::uint64_t envelopeSize)
{
    // Length first: a short file is damaged whatever its first bytes say.
    if (envelopeSize < minimumEnvelopeSize || envelope.size() < headerSize) {
        throw VaultCryptoError::corruptedPayload();
    }
    // Reads four bytes with no bound of its own, relying on the length check above.
    if (!std::equal(magicBytes.begin(), magicBytes.end(), envelope.begin())) {
        throw VaultCryptoError::invalidMagicHeader();
    }
    const std::uint8_t version = envelope[versionOffset];
    if (version != formatVersion) {
        throw VaultCryptoError::unsupportedFormatVersion(version);
    }
    // Each byte is widened before its shift, so a top byte of 0x80 or more never lands in a signed
    // int's sign bit. Bytes 00 04 BA F0 give 310,000.
    const std::uint32_t rounds = (std::uint32_t{envelope[roundsOffset]} << 24) |
                                 (std::uint32_t{envelope[roundsOffset + 1]} << 16) |
                                 (std::uint32_t{envelope[roundsOffset + 2]} << 8) | std::uint32_t{envelope[roundsOffset + 3]};
    // Both limits are themselves accepted.
    if (rounds < minimumKDFRounds || rounds > maximumKDFRounds) {
        throw VaultCryptoError::invalidKDFRounds(rounds);
    }
    return rounds;
}

} // namespace

void checkStart(std::span<const std::uint8_t> start, std::uint64_t envelopeSize)
{
    (void)checkedFields(start, envelopeSize);
}

VaultEnvelopeHeader decode(std::span<const std::uint8_t> envelope)
{
    const std::uint32_t rounds = checkedFields(envelope, envelope.size());
    const std::uint8_t version = envelope[versionOffset];
    VaultEnvelopeHeader header;
    header.magic = "VKV1";
    header.version = version;
    header.kdfRounds = rounds;
    // Salt and nonce end at offset 53, within the 69 bytes already required.
    std::copy_n(envelope.begin() + saltOffset, saltSize, header.salt.begin());
    std::copy_n(envelope.begin() + nonceOffset, nonceSize, header.nonce.begin());
    return header;
}

std::array<std::uint8_t, headerSize> encode(std::uint32_t kdfRounds, std::span<const std::uint8_t, saltSize> salt,
                                            std::span<const std::uint8_t, nonceSize> nonce) noexcept
{
    std::array<std::uint8_t, headerSize> bytes{};
    std::copy(magicBytes.begin(), magicBytes.end(), bytes.begin());
    bytes[versionOffset] = formatVersion;
    bytes[roundsOffset] = static_cast<std::uint8_t>(kdfRounds >> 24);
    bytes[roundsOffset + 1] = static_cast<std::uint8_t>(kdfRounds >> 16);
    bytes[roundsOffset + 2] = static_cast<std::uint8_t>(kdfRounds >> 8);
    bytes[roundsOffset + 3] = static_cast<std::uint8_t>(kdfRounds);
    // The fixed-extent spans settle both lengths at compile time, so the copies exactly fill the
    // array.
    std::copy(salt.begin(), salt.end(), bytes.begin() + saltOffset);
    std::copy(nonce.begin(), nonce.end(), bytes.begin() + nonceOffset);
    return bytes;
}

std::array<std::uint8_t, headerSize> encode(const VaultEnvelopeHeader& header) noexcept
{
    return encode(header.kdfRounds, header.salt, header.nonce);
}

} // namespace VaultHeader
