// A public key line gets an OpenSSH fingerprint only when its blob is a whole key of the line's type. The input is
// read both as a key line and as a bare blob (its own first field as the type), so the blob's structure is reached
// without first guessing valid Base64.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"
#include "kelo/core/services/SSHPublicKeyBlob.h"
#include "vornkit/core/VornBase64.h"
#include "vornkit/security/VornHash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto fingerprint = SSHKeyAndEnvService::computeOpenSSHFingerprint(text);
    if (fingerprint && (fingerprint->size() != 50 || !fingerprint->starts_with("SHA256:"))) {
        std::abort();
    }

    if (size < 4) {
        return 0;
    }
    const std::size_t typeLength = (std::size_t {data[0]} << 24) | (std::size_t {data[1]} << 16) |
                                   (std::size_t {data[2]} << 8) | data[3];
    if (typeLength > size - 4) {
        return 0;
    }
    const std::string_view type = text.substr(4, typeLength);
    const std::span<const std::uint8_t> blob(data, size);
    if (!SSHPublicKeyBlob::isWellFormed(type, blob)) {
        return 0;
    }
    // A well-formed blob is fingerprinted as itself in its line.
    std::string expected = VornBase64::encode(VornHash::sha256(blob));
    std::erase(expected, '=');
    if (SSHKeyAndEnvService::computeOpenSSHFingerprint(std::string(type) + " " + VornBase64::encode(blob) + " c") !=
        "SHA256:" + expected) {
        std::abort();
    }
    return 0;
}
