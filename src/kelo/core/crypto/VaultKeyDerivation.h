#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kelo/core/crypto/VaultHeader.h"
#include "vornkit/core/VornSecureBuffer.h"

// PBKDF2-HMAC-SHA256, the vault's key derivation. Our own loop exists for speed: with the HMAC key's inner and
// outer SHA-256 states computed once, each round is two compressions instead of OpenSSL's four plus the HMAC
// set-up, about twice as fast for the same result. It relies on OpenSSL's low-level SHA-256 (SHA256_Init/Update/
// Final and SHA256_Transform over a public SHA256_CTX), which OpenSSL 3 marks deprecated but still ships; should
// that go, deriveKey (the library's own PKCS5_PBKDF2_HMAC) gives the same bytes, and the tests hold the two equal.
namespace VaultCryptoEngine::detail {

// The bare PBKDF2-HMAC-SHA256 step (OpenSSL's PKCS5_PBKDF2_HMAC): no checks on the salt's length or the round
// count (published vectors use short salts and one round). Rounds above INT_MAX fail keyDerivationFailed.
[[nodiscard]] VornSecureBuffer deriveKey(std::string_view password, std::span<const std::uint8_t> salt,
                                         std::uint32_t rounds, std::size_t outputSize = VaultHeader::keySize);
// The same result with the HMAC key states computed once: the derivation vaults use.
[[nodiscard]] VornSecureBuffer deriveKeyPrecomputed(std::string_view password, std::span<const std::uint8_t> salt,
                                                    std::uint32_t rounds,
                                                    std::size_t outputSize = VaultHeader::keySize);

// OpenSSL's error code for the call that just failed, as a signed status; never 0, so it reads as a failure.
[[nodiscard]] std::int32_t libraryStatus() noexcept;

} // namespace VaultCryptoEngine::detail
