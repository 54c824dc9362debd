// The document forms of the envelope: JSON coding around the raw seal and open.
#include "kelo/core/crypto/VaultCryptoEngine.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "kelo/core/crypto/VaultDocumentSeal.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocumentDecoding.h"
#include "vornkit/json/VornJson.h"

namespace VaultCryptoEngine {

std::vector<std::uint8_t> encrypt(const VaultDocument& document, const VaultSessionKey& key, VornRandomSource& random)
{
    // Counted first, so a text that cannot be encoded fails before anything is drawn or allocated; the text then
    // lives only in the seal's window, and the envelope holds nothing but ciphertext.
    VaultDocumentSeal seal(document, key, random);
    std::vector<std::uint8_t> envelope;
    envelope.reserve(seal.envelopeSize());
    seal.writeTo(
        [&](std::span<const std::uint8_t> piece) { envelope.insert(envelope.end(), piece.begin(), piece.end()); });
    return envelope;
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

namespace {

// Why an authentic plaintext is not a document, for the log: the JSON path and the reason, never a value.
std::string decodingFailure(const VaultDecodingError& error)
{
    std::string detail = std::string(rawValue(error.errorCase()));
    if (!error.path().empty()) {
        detail += " at " + error.path();
    }
    if (!error.problem().empty()) {
        detail += ": " + error.problem();
    }
    return detail;
}

// Decodes an authentic plaintext; a plaintext that is not a document is corruptedPayload naming why.
template <typename Decode>
VaultDocument decodeOpened(Decode&& decode)
{
    try {
        return decode();
    } catch (const VaultDecodingError& error) {
        throw VaultCryptoError::corruptedPayload(decodingFailure(error));
    } catch (const VornJson::Error& error) {
        throw VaultCryptoError::corruptedPayload("notJSON: " + error.problem());
    } catch (const nlohmann::json::exception& error) {
        // nlohmann's own texts can quote the input; only its number is kept.
        throw VaultCryptoError::corruptedPayload("JSON library error " + std::to_string(error.id));
    }
}

// The document in an envelope whose box was opened where it lies: the tag and the read padding follow the
// plaintext, so the parser may read into them.
VaultDocument decodeInPlace(const VornPaddedSecureBytes& envelope, const VaultItemVisitor* visitItem,
                            const VornClock& clock, VornRandomSource& random)
{
    const std::span<const std::uint8_t> data = envelope.bytes();
    const std::span<const std::uint8_t> plaintext =
        data.subspan(VaultHeader::headerSize, data.size() - VaultHeader::headerSize - VaultHeader::tagSize);
    const std::size_t readable = plaintext.size() + VaultHeader::tagSize + envelope.padding();
    return decodeOpened(
        [&] { return VaultDocumentDecoding::decodePadded(plaintext, readable, visitItem, clock, random); });
}

} // namespace

DocumentOpenResult decryptWithSessionKey(std::span<const std::uint8_t> data, std::string_view masterPassword,
                                         const VornClock& clock, VornRandomSource& random)
{
    RawOpenResult opened = decryptRawWithSessionKey(data, masterPassword);
    try {
        VaultDocument document =
            decodeOpened([&] { return VaultDocumentDecoding::decode(opened.plaintext.bytes(), clock, random); });
        opened.plaintext.wipe();
        return DocumentOpenResult{std::move(document), std::move(opened.sessionKey)};
    } catch (...) {
        // An authentic box whose content is not a document: the file is damaged, the password was right.
        opened.sessionKey->zeroize();
        opened.plaintext.wipe();
        throw;
    }
}

DocumentOpenResult decryptInPlaceWithSessionKey(VornPaddedSecureBytes& envelope, std::string_view masterPassword,
                                                const VornClock& clock, VornRandomSource& random,
                                                const VaultItemVisitor* visitItem)
{
    try {
        std::shared_ptr<VaultSessionKey> key = openInPlace(envelope.mutableBytes(), masterPassword);
        try {
            VaultDocument document = decodeInPlace(envelope, visitItem, clock, random);
            envelope.wipe();
            return DocumentOpenResult{std::move(document), std::move(key)};
        } catch (...) {
            key->zeroize();
            throw;
        }
    } catch (...) {
        envelope.wipe();
        throw;
    }
}

VaultDocument decryptWithKey(std::span<const std::uint8_t> data, const VaultSessionKey& key, const VornClock& clock,
                            VornRandomSource& random)
{
    VornSecureBuffer plaintext = decryptRaw(data, key);
    try {
        VaultDocument document =
            decodeOpened([&] { return VaultDocumentDecoding::decode(plaintext.bytes(), clock, random); });
        plaintext.wipe();
        return document;
    } catch (...) {
        plaintext.wipe();
        throw;
    }
}

VaultDocument decryptInPlaceWithKey(VornPaddedSecureBytes& envelope, const VaultSessionKey& key, const VornClock& clock,
                                    VornRandomSource& random)
{
    try {
        openInPlace(envelope.mutableBytes(), key);
        VaultDocument document = decodeInPlace(envelope, nullptr, clock, random);
        envelope.wipe();
        return document;
    } catch (...) {
        envelope.wipe();
        throw;
    }
}

VaultDocument decrypt(std::span<const std::uint8_t> data, std::string_view masterPassword, const VornClock& clock,
                      VornRandomSource& random)
{
    DocumentOpenResult opened = decryptWithSessionKey(data, masterPassword, clock, random);
    opened.sessionKey->zeroize();
    return std::move(opened.document);
}

} // namespace VaultCryptoEngine
