#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

// Recovery keys ("VORN-" and eight groups of four Crockford Base32 characters: 18 random bytes and the first
// two bytes of their SHA-256), the keyslot that seals a master password under a recovery key, and the short
// checksum shown for exported backups. Stateless; failures are VaultCryptoError.
namespace RecoveryKeyCodec {

inline constexpr std::string_view alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::string_view prefix = "VORN";
inline constexpr std::size_t randomByteCount = 18;
inline constexpr std::size_t checksumByteCount = 2;
inline constexpr std::size_t keyByteCount = randomByteCount + checksumByteCount;
inline constexpr std::size_t keyCharacterCount = 32;
// "VORN" plus eight groups of four, joined by dashes.
inline constexpr std::size_t canonicalLength = prefix.size() + keyCharacterCount + keyCharacterCount / 4;

// A new key in canonical form, in a wiping buffer; randomGenerationFailed when the random source fails.
[[nodiscard]] VornSecureBuffer generate(VornRandomSource& random);

// Whether the text is a well-formed key with a matching checksum. Case, spaces, dashes, a missing prefix and the
// letters O, I and L (read as 0, 1, 1) are tolerated. Never fails.
[[nodiscard]] bool validate(std::string_view text);
// The canonical form of a valid key; nothing otherwise.
[[nodiscard]] std::optional<std::string> normalize(std::string_view text);

// Seals the master password's UTF-8 bytes in a vault envelope whose key is derived from the canonical
// recovery-key text under a fresh salt. Checks the key before the password.
[[nodiscard]] std::vector<std::uint8_t> wrapMasterPassword(std::string_view masterPassword, std::string_view recoveryKey,
                                                           std::uint32_t rounds,
                                                           VornRandomSource& random);
// The master password held in a keyslot; a well-formed but different key fails authenticationFailed, a content
// that is not non-empty UTF-8 corruptedPayload.
[[nodiscard]] VornSecureBuffer unwrapMasterPassword(std::span<const std::uint8_t> keyslot, std::string_view recoveryKey);

// Four groups of four alphabet characters from the first 10 bytes of the data's SHA-256.
[[nodiscard]] std::string backupChecksum(std::span<const std::uint8_t> data);

namespace detail {
[[nodiscard]] std::string encodeCrockfordBase32(std::span<const std::uint8_t> bytes);
} // namespace detail

} // namespace RecoveryKeyCodec
