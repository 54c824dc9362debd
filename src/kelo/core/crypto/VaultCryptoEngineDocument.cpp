// The document forms of the envelope: JSON coding around the raw seal and open.
#include "kelo/core/crypto/VaultCryptoEngine.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "kelo/core/models/VaultDecodingError.h"
#include "vornkit/json/VornJson.h"

namespace VaultCryptoEngine {

std::vector<std::uint8_t> encrypt(const VaultDocument& document, const VaultSessionKey& key, VornRandomSource& random)
{
    // A wiping buffer: the JSON is overwritten whether sealing succeeds or fails.
    const VornSecureBuffer json = VaultDocument::encode(document);
    return encryptRaw(json.bytes(), key, random);
}

std::vector<std::uint8_t> encrypt(const VaultDocument& document, std::string_view masterPassword, std::uint32_t rounds,
                                  VornRandomSource& random)
{
    const std::shared_ptr<VaultSessionKey> key = deriveSessionKey(masterPassword, std::nullopt, rounds, random);
    try {
        std::vector<std::uint8_t> envelope = encrypt(document, *key, random);
        key->zeroize();
        return envelope;
    } catch (...) {
        key->zeroize();
        throw;
    }
}

DocumentOpenResult decryptWithSessionKey(std::span<const std::uint8_t> data, std::string_view masterPassword)
{
    RawOpenResult opened = decryptRawWithSessionKey(data, masterPassword);
    try {
        VaultDocument document = VaultDocument::decode(opened.plaintext.bytes());
        opened.plaintext.wipe();
        return DocumentOpenResult{std::move(document), std::move(opened.sessionKey)};
    } catch (const VaultDecodingError&) {
    } catch (const VornJson::Error&) {
    } catch (const nlohmann::json::exception&) {
    }
    // An authentic box whose content is not a document: the file is damaged, the password was right.
    opened.sessionKey->zeroize();
    opened.plaintext.wipe();
    throw VaultCryptoError::corruptedPayload();
}

VaultDocument decrypt(std::span<const std::uint8_t> data, std::string_view masterPassword)
{
    DocumentOpenResult opened = decryptWithSessionKey(data, masterPassword);
    opened.sessionKey->zeroize();
    return std::move(opened.document);
}

} // namespace VaultCryptoEngine
