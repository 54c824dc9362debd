// The vault envelope and the document inside it. An input that starts with the envelope magic is a vault file:
// its header is decoded and, at the fixtures' low round count, it is opened with the fixtures' password. Any
// other input is a document: it is sealed under a fixed key and opened again, so the decoder behind the
// authentication tag is reached. Opening gives VaultCryptoError or a document, nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultHeader.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornRandomSource.h"

namespace {

constexpr std::string_view password = "correct horse battery staple";
constexpr std::uint32_t fuzzRounds = VaultHeader::minimumKDFRounds;

const VaultSessionKey& fixedKey()
{
    static const std::shared_ptr<VaultSessionKey> key = [] {
        const std::uint8_t salt[VaultHeader::saltSize] = {1, 2, 3, 4, 5, 6, 7, 8};
        return VaultCryptoEngine::deriveSessionKey(password, std::span<const std::uint8_t>(salt), fuzzRounds);
    }();
    return *key;
}

std::optional<VaultCryptoError::Case> failureOf(const std::function<void()>& check)
{
    try {
        check();
    } catch (const VaultCryptoError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

void openEnvelope(std::span<const std::uint8_t> bytes)
{
    // The check of a file's first bytes, made before the rest is read, refuses exactly what the decoder refuses.
    const auto early = failureOf([&] {
        VaultHeader::checkStart(bytes.first(std::min(bytes.size(), VaultHeader::headerSize)), bytes.size());
    });
    if (early != failureOf([&] { (void)VaultHeader::decode(bytes); })) {
        std::abort();
    }
    try {
        const VaultEnvelopeHeader header = VaultCryptoEngine::inspectHeader(bytes);
        if (VaultHeader::encode(header) != VaultHeader::encode(header.kdfRounds, header.salt, header.nonce)) {
            std::abort();
        }
        // A high round count only makes the run slow; the header path above already took it.
        if (header.kdfRounds != fuzzRounds) {
            return;
        }
        VaultCryptoEngine::DocumentOpenResult opened = VaultCryptoEngine::decryptWithSessionKey(bytes, password, VornSystemClock::shared(), VornSystemRandomSource::shared());
        opened.sessionKey->zeroize();
    } catch (const VaultCryptoError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const bool isEnvelope = size >= VaultHeader::magicSize &&
                            std::equal(VaultHeader::magicBytes.begin(), VaultHeader::magicBytes.end(), data);
    if (isEnvelope) {
        openEnvelope(bytes);
        return 0;
    }
    const std::vector<std::uint8_t> sealed = VaultCryptoEngine::encryptRaw(bytes, fixedKey(), VornSystemRandomSource::shared());
    openEnvelope(sealed);
    return 0;
}
