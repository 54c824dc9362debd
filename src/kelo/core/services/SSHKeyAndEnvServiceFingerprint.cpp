#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"

#include <vector>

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
        if (stop > start) {
            fields.emplace_back(line.data() + start, stop - start);
        }
        start = stop + 1;
    }
    if (fields.size() < 2) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> blob = VornBase64::decode(fields[1]);
    if (!blob) {
        return std::nullopt;
    }
    std::string encoded = VornBase64::encode(VornHash::sha256(*blob));
    std::erase(encoded, '=');
    return "SHA256:" + encoded;
}

} // namespace SSHKeyAndEnvService
