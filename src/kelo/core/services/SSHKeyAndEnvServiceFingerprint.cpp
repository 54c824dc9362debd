/*
 * Takes the type and the Base64 blob from a public key line, checks that they belong together, and
 * hashes the decoded blob, so the comment has no effect on the fingerprint.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"

#include <vector>

#include "kelo/core/services/SSHPublicKeyBlob.h"
#include "vornkit/core/VornBase64.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace SSHKeyAndEnvService {

std::optional<std::string> computeOpenSSHFingerprint(std::string_view publicKey)
{
    const std::string line = VornUnicodeText::trimmed(publicKey);
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size() && fields.size() < 2) {
        const std::size_t end = line.find_first_of(" \t", start);
        const std::size_t stop = end == std::string::npos ? line.size() : end;
        // A run of blanks gives empty stretches, which are skipped rather than counted as fields.
        if (stop > start) {
            fields.emplace_back(line.data() + start, stop - start);
        }
        start = stop + 1;
    }
    if (fields.size() < 2) {
        return std::nullopt;
    }
    // Only a key is fingerprinted: a blob whose own type is the line's, with that type's fields and no more.
    constexpr std::size_t maximumEncodedBytes = (SSHPublicKeyBlob::maximumBytes + 2) / 3 * 4;
    if (fields[1].size() > maximumEncodedBytes) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> blob = VornBase64::decode(fields[1]);
    if (!blob || !SSHPublicKeyBlob::isWellFormed(fields[0], *blob)) {
        return std::nullopt;
    }
    std::string encoded = VornBase64::encode(VornHash::sha256(*blob));
    // The 32 hash bytes encode to 44 characters with one "=" at the end; OpenSSH prints the 43
    // without it.
    std::erase(encoded, '=');
    return "SHA256:" + encoded;
}

} // namespace SSHKeyAndEnvService
