/*
 * Encodes fresh random bytes or a SHA-256 digest as URL-safe text, keeping no state between calls.
 */
#include "vornkit/credits/VornPKCECrypto.h"

#include <vector>

#include "vornkit/core/VornBase64.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/core/VornRandomSource.h"

namespace VornPKCECrypto {

std::string randomBase64URL(VornRandomSource& random, std::size_t byteCount)
{
    std::vector<std::uint8_t> bytes(byteCount);
    random.fill(bytes);
    return VornBase64::encodeURL(bytes);
}

std::string sha256Base64URL(std::string_view text)
{
    // The 32-byte digest gives 43 characters, whatever the text's length.
    const auto digest = VornHash::sha256(text);
    return VornBase64::encodeURL(digest);
}

} // namespace VornPKCECrypto
