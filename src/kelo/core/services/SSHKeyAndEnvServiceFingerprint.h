#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace SSHKeyAndEnvService {

// The OpenSSH SHA-256 fingerprint ("SHA256:" and 43 Base64 characters) of a public key line
// ("type base64-blob [comment]"); nothing when the line has no second field, it is not padded Base64, or the
// blob is no well-formed public key of the line's type (SSHPublicKeyBlob).
[[nodiscard]] std::optional<std::string> computeOpenSSHFingerprint(std::string_view publicKey);

} // namespace SSHKeyAndEnvService
