#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kelo/core/crypto/PassphraseGeneratorOptions.h"
#include "kelo/core/crypto/PasswordGeneratorOptions.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

// Random passwords from up to four character sets, and passphrases from a 128-word list. Every random choice
// comes from the given cryptographic source; when it fails, VornRandomFailure reaches the caller and nothing is
// generated: there is no weaker fallback.
namespace PasswordGenerator {

inline constexpr std::string_view uppercaseSet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view lowercaseSet = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view digitSet = "0123456789";
inline constexpr std::string_view symbolSet = "!@#$%^&*()-_=+[]{}?:~";
// Look-alikes dropped from every set with excludeAmbiguous; only 0, O, 1, l and I occur in the sets.
inline constexpr std::string_view ambiguousChars = "0O1lI|`'\"";
inline constexpr std::uint32_t passphraseNumberBase = 10;
inline constexpr std::uint32_t passphraseNumberRange = 90; // two-digit numbers 10...99

// Exactly clamp(length, 8, 128) characters with at least one of every chosen set; with no set chosen, lower-case
// letters and digits.
[[nodiscard]] std::string generatePassword(const PasswordGeneratorOptions& options,
                                           VornRandomSource& random);
// clamp(wordCount, 3, 10) words joined by the separator; words may repeat.
[[nodiscard]] std::string generatePassphrase(const PassphraseGeneratorOptions& options,
                                             VornRandomSource& random);
// The same passphrase for the same random bytes, put together in a wiping buffer only: for one that becomes a
// master password.
[[nodiscard]] VornSecureBuffer generateSecretPassphrase(const PassphraseGeneratorOptions& options,
                                                        VornRandomSource& random);
// A uniform integer in [0, upperBound) without modulo bias; upperBound must lie in 1...2^32 - 1
// (std::invalid_argument otherwise).
[[nodiscard]] std::uint32_t randomIndex(std::int64_t upperBound,
                                        VornRandomSource& random);

} // namespace PasswordGenerator
