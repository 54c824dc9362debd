#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class VornRandomSource;

// PKCE values of a browser sign-in (RFC 7636, method S256).
namespace VornPKCECrypto {

// Unpadded base64url text of `byteCount` random bytes; throws VornRandomFailure when the source fails.
[[nodiscard]] std::string randomBase64URL(VornRandomSource& random, std::size_t byteCount);
// Unpadded base64url text of the SHA-256 digest of the text's bytes.
[[nodiscard]] std::string sha256Base64URL(std::string_view text);

} // namespace VornPKCECrypto
