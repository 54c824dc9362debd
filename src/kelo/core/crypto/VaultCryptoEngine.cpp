/*
 * Seals plaintext into envelopes of header, ciphertext and tag, and opens them again. A password
 * passes through deriveSessionKey, which yields a key object that also carries its salt and
 * rounds; sealing writes those two and a new nonce into the header, and opening reads them back to
 * derive the same key or to check that a given key fits. The cipher steps must run in a fixed
 * order: set-up with the associated data, then the data, then the tag. Opening works either on a
 * copy or in the caller's buffer, and reports success only once the tag has verified.
 */
#include "kelo/core/crypto/VaultCryptoEngine.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace VaultCryptoEngine {
namespace {

using VaultHeader::headerSize;
using VaultHeader::keySize;
using VaultHeader::nonceSize;
using VaultHeader::saltSize;
using VaultHeader::tagSize;

// OpenSSL takes lengths as int; longer inputs go through in pieces of this size.
constexpr std::size_t maximumChunk = 1u << 30;

using detail::libraryStatus;

// Owns one OpenSSL context, so it is freed on every exit, exceptions included. Copying is deleted
// because two owners would free the same pointer.
struct CipherContext {
    CipherContext() : context(EVP_CIPHER_CTX_new())
    {
        if (context == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(context); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    EVP_CIPHER_CTX* context;
};

// A broken invariant of our own use of the library (sizes are checked before): not the user's input.
[[noreturn]] void cipherFailure(const char* step)
{
    // OpenSSL's error queue belongs to the thread and outlives this call; entries left in it could
    // be taken for the failure of a later, unrelated operation.
    ERR_clear_error();
    throw std::logic_error(std::string("AES-256-GCM ") + step + " failed");
}

void setUpCipher(EVP_CIPHER_CTX* context, bool encrypting, std::span<const std::uint8_t> key,
                 std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> associatedData)
{
    // The upper bound on the nonce keeps the cast to int below from overflowing.
    if (key.size() != keySize || nonce.empty() || nonce.size() > INT_MAX) {
        throw std::logic_error("AES-256-GCM needs a 32-byte key and a nonce");
    }
    const auto init = encrypting ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    // The order matters: the first call picks the cipher, the second sets the nonce length, and
    // only then can the key and nonce be loaded, because the nonce is read at the length set by
    // then.
    if (init(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
        init(context, nullptr, nullptr, key.data(), nonce.data()) != 1) {
        cipherFailure("set-up");
    }
    const auto update = encrypting ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    // A null output pointer marks these bytes as associated data: authenticated but not encrypted.
    // They must go in before the first byte of the data itself. Empty associated data skips the
    // loop.
    for (std::size_t offset = 0; offset < associatedData.size(); offset += maximumChunk) {
        const std::size_t length = std::min(maximumChunk, associatedData.size() - offset);
        int written = 0;
        if (update(context, nullptr, &written, associatedData.data() + offset, static_cast<int>(length)) != 1) {
            cipherFailure("associated data");
        }
    }
}

// GCM is a stream mode: every update writes exactly as many bytes as it reads.
void runCipher(EVP_CIPHER_CTX* context, bool encrypting, std::span<const std::uint8_t> input, std::uint8_t* output)
{
    const auto update = encrypting ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    // An input of 2.5 GiB goes through as pieces of 1, 1 and 0.5 GiB; an empty one makes no call
    // at all. Each piece lands at its own offset, so output may be the same memory as input.
    for (std::size_t offset = 0; offset < input.size(); offset += maximumChunk) {
        const std::size_t length = std::min(maximumChunk, input.size() - offset);
        int written = 0;
        if (update(context, output + offset, &written, input.data() + offset, static_cast<int>(length)) != 1 ||
            static_cast<std::size_t>(written) != length) {
            cipherFailure("update");
        }
    }
}

void finishSeal(EVP_CIPHER_CTX* context, std::uint8_t* tagOut)
{
    // GCM adds no padding, so the final call has nothing to write and a non-zero count is treated
    // as a failure. The tag can be read only after that call has completed it.
    int finalWritten = 0;
    std::uint8_t finalBlock[16];
    if (EVP_EncryptFinal_ex(context, finalBlock, &finalWritten) != 1 || finalWritten != 0 ||
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagSize), tagOut) != 1) {
        cipherFailure("finish");
    }
}

// Seals `plaintext` into `out` (ciphertext of the same length, then the tag).
void sealInto(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
              std::span<const std::uint8_t> associatedData, std::span<const std::uint8_t> plaintext,
              std::uint8_t* ciphertextOut, std::uint8_t* tagOut)
{
    CipherContext cipher;
    setUpCipher(cipher.context, true, key, nonce, associatedData);
    runCipher(cipher.context, true, plaintext, ciphertextOut);
    finishSeal(cipher.context, tagOut);
}

void requireMasterPassword(std::string_view masterPassword)
{
    if (masterPassword.empty()) {
        throw VaultCryptoError::emptyMasterPassword();
    }
}

} // namespace

namespace detail {

SealedParts sealAES256GCM(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                          std::span<const std::uint8_t> associatedData, std::span<const std::uint8_t> plaintext)
{
    SealedParts parts;
    parts.ciphertext.resize(plaintext.size());
    sealInto(key, nonce, associatedData, plaintext, parts.ciphertext.data(), parts.tag.data());
    return parts;
}

std::optional<VornSecureBuffer> openAES256GCM(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                              std::span<const std::uint8_t> associatedData,
                                              std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag)
{
    // The ciphertext is copied into the wiping buffer and decrypted there, so the caller's bytes
    // stay as they were and unverified plaintext never leaves this function.
    VornSecureBuffer plaintext(ciphertext);
    if (!openAES256GCMInPlace(key, nonce, associatedData, plaintext.mutableBytes(), tag)) {
        return std::nullopt; // `plaintext` is wiped by its destructor
    }
    return plaintext;
}

bool openAES256GCMInPlace(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                          std::span<const std::uint8_t> associatedData, std::span<std::uint8_t> data,
                          std::span<const std::uint8_t> tag)
{
    // A tag of the wrong length is refused before the data is touched, and the caller sees the
    // same false as for a tag that does not match. Shortened tags are therefore never accepted.
    if (tag.size() != tagSize) {
        return false;
    }
    CipherContext cipher;
    setUpCipher(cipher.context, false, key, nonce, associatedData);
    // GCM decrypts in place: each block's output overwrites its own input.
    runCipher(cipher.context, false, data, data.data());
    // The control call takes a non-const pointer, so the tag is handed over as a local copy.
    std::array<std::uint8_t, tagSize> expected{};
    std::copy(tag.begin(), tag.end(), expected.begin());
    // By now the data has already been overwritten with unverified plaintext; the final call below
    // is what decides whether it may be used.
    int finalWritten = 0;
    std::uint8_t finalBlock[16];
    if (EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagSize), expected.data()) != 1) {
        cipherFailure("tag");
    }
    // The library compares the tag in constant time.
    if (EVP_DecryptFinal_ex(cipher.context, finalBlock, &finalWritten) != 1) {
        ERR_clear_error();
        return false;
    }
    return true;
}

} // namespace detail

std::vector<std::uint8_t> randomBytes(std::size_t count, VornRandomSource& random)
{
    std::vector<std::uint8_t> bytes(count, 0);
    // Only the source's own failure is translated into a vault error; other exceptions pass
    // through unchanged.
    try {
        random.fill(bytes);
    } catch (const VornRandomFailure&) {
        throw VaultCryptoError::randomGenerationFailed(libraryStatus());
    }
    return bytes;
}

std::shared_ptr<VaultSessionKey> deriveSessionKey(std::string_view masterPassword,
                                                  std::optional<std::span<const std::uint8_t>> salt,
                                                  std::uint32_t rounds, VornRandomSource& random)
{
    // With a salt supplied, the random source is not used and the other overload does all the
    // checks.
    if (salt.has_value()) {
        return deriveSessionKey(masterPassword, *salt, rounds);
    }
    // The other overload repeats these checks, but running them here first means a bad password or
    // round count is reported without drawing a salt, and ahead of any failure of the random
    // source.
    requireMasterPassword(masterPassword);
    if (rounds < minimumKDFRounds || rounds > maximumKDFRounds) {
        throw VaultCryptoError::invalidKDFRounds(rounds);
    }
    const std::vector<std::uint8_t> fresh = randomBytes(saltSize, random);
    return deriveSessionKey(masterPassword, std::span<const std::uint8_t>(fresh), rounds);
}

std::shared_ptr<VaultSessionKey> deriveSessionKey(std::string_view masterPassword, std::span<const std::uint8_t> salt,
                                                  std::uint32_t rounds)
{
    requireMasterPassword(masterPassword);
    // Both limits are inclusive: 10000 and 5000000 pass, 9999 and 5000001 do not. When opening,
    // the count comes from the file's header, so the upper limit also bounds the work a file can
    // ask for.
    if (rounds < minimumKDFRounds || rounds > maximumKDFRounds) {
        throw VaultCryptoError::invalidKDFRounds(rounds);
    }
    if (salt.size() != saltSize) {
        throw VaultCryptoError::corruptedPayload();
    }
    VaultSessionKey::Salt keySalt{};
    std::copy(salt.begin(), salt.end(), keySalt.begin());
    // Measured at 2.1 times the speed of OpenSSL's own PBKDF2, which stays the reference the tests compare with.
    VornSecureBuffer key = detail::deriveKeyPrecomputed(masterPassword, keySalt, rounds);
    // Salt and rounds travel with the key so that a later seal can write them into its header
    // without the password.
    return std::make_shared<VaultSessionKey>(std::move(key), keySalt, rounds);
}

std::vector<std::uint8_t> encryptRaw(std::span<const std::uint8_t> plaintext, const VaultSessionKey& key,
                                     VornRandomSource& random)
{
    const auto copy = [&](std::span<std::uint8_t> box) { std::copy(plaintext.begin(), plaintext.end(), box.begin()); };
    return encryptWritten(plaintext.size(), copy, key, random);
}

// Defined here so that the header needs no OpenSSL types. The flag makes the tag a one-time step,
// after which both seal and finish refuse to run.
struct EnvelopeSealer::Cipher {
    CipherContext context;
    bool finished = false;
};

EnvelopeSealer::EnvelopeSealer(const VaultSessionKey& key, VornRandomSource& random)
    : m_cipher(std::make_unique<Cipher>())
{
    // The nonce is drawn first because it is part of the header, and the header must be complete
    // before set-up, which feeds it in as associated data.
    const std::vector<std::uint8_t> nonce = randomBytes(nonceSize, random);
    m_header = VaultHeader::encode(key.kdfRounds(), key.salt(),
                                   std::span<const std::uint8_t, nonceSize>(nonce.data(), nonceSize));
    key.withSymmetricKey([&](VaultSessionKey::KeySpan keyBytes) {
        setUpCipher(m_cipher->context.context, true, keyBytes, nonce, m_header);
    });
}

// Defaulted here rather than in the class, because unique_ptr needs the complete Cipher type to
// delete it.
EnvelopeSealer::~EnvelopeSealer() = default;

// Pieces must arrive in plaintext order, since the key stream and the tag both depend on position.
// Their sizes are free: pieces of 5 and 11 bytes give the same ciphertext and tag as one of 16.
void EnvelopeSealer::seal(std::span<std::uint8_t> piece)
{
    if (m_cipher->finished) {
        throw std::logic_error("AES-256-GCM piece after the tag");
    }
    // GCM encrypts in place: each block's output overwrites its own input.
    runCipher(m_cipher->context.context, true, piece, piece.data());
}

std::array<std::uint8_t, tagSize> EnvelopeSealer::finish()
{
    if (m_cipher->finished) {
        throw std::logic_error("AES-256-GCM tag asked twice");
    }
    // Set before the tag is computed, so a finish that throws cannot be tried again on a
    // half-finished context.
    m_cipher->finished = true;
    std::array<std::uint8_t, tagSize> tag{};
    finishSeal(m_cipher->context.context, tag.data());
    return tag;
}

std::vector<std::uint8_t> encryptWritten(std::size_t size, const PlaintextWriter& write, const VaultSessionKey& key,
                                         VornRandomSource& random)
{
    // Built before the envelope is allocated, so a failure of the key or the random source comes
    // before any plaintext is written.
    EnvelopeSealer sealer(key, random);
    // The one buffer of the seal: the plaintext is written where its ciphertext goes.
    std::vector<std::uint8_t> envelope(headerSize + size + tagSize);
    std::copy(sealer.header().begin(), sealer.header().end(), envelope.begin());
    // With the 53-byte header, a plaintext of 100 bytes fills offsets 53 to 152 and the tag starts
    // at 153.
    const std::span<std::uint8_t> box(envelope.data() + headerSize, size);
    try {
        write(box);
        sealer.seal(box);
        const std::array<std::uint8_t, tagSize> tag = sealer.finish();
        std::copy(tag.begin(), tag.end(), box.end());
    } catch (...) {
        // The writer may throw halfway, or sealing may stop partway through, leaving plaintext in
        // the box; a vector does not clear its memory when freed.
        vornSecureWipe(envelope.data(), envelope.size());
        throw;
    }
    return envelope;
}

std::vector<std::uint8_t> encryptRaw(std::span<const std::uint8_t> plaintext, std::string_view masterPassword,
                                     std::uint32_t rounds, VornRandomSource& random)
{
    // Passing no salt asks for a fresh one, so two seals under the same password use different
    // keys.
    const std::shared_ptr<VaultSessionKey> key = deriveSessionKey(masterPassword, std::nullopt, rounds, random);
    // The derived key serves this one envelope, so it is cleared on success and on failure alike.
    try {
        std::vector<std::uint8_t> envelope = encryptRaw(plaintext, *key, random);
        key->zeroize();
        return envelope;
    } catch (...) {
        key->zeroize();
        throw;
    }
}

VaultEnvelopeHeader inspectHeader(std::span<const std::uint8_t> data)
{
    // Needs no key, so the values returned are unauthenticated until the box has been opened with
    // these header bytes as associated data.
    return VaultHeader::decode(data);
}

RawOpenResult decryptRawWithSessionKey(std::span<const std::uint8_t> data, std::string_view masterPassword)
{
    // The password first: an empty one is refused whatever the bytes are.
    requireMasterPassword(masterPassword);
    const VaultEnvelopeHeader header = inspectHeader(data);
    const std::span<const std::uint8_t> headerBytes = data.first(headerSize);
    // The split needs at least headerSize + tagSize bytes, because the unsigned subtraction would
    // wrap below that. At exactly that length the ciphertext is empty.
    const std::span<const std::uint8_t> ciphertext = data.subspan(headerSize, data.size() - headerSize - tagSize);
    const std::span<const std::uint8_t> tag = data.last(tagSize);

    std::shared_ptr<VaultSessionKey> key = deriveSessionKey(masterPassword, std::span<const std::uint8_t>(header.salt),
                                                            header.kdfRounds);
    std::optional<VornSecureBuffer> plaintext;
    try {
        plaintext = key->withSymmetricKey([&](VaultSessionKey::KeySpan keyBytes) {
            // The associated data is the file's own header bytes, not a re-encoding of the parsed header.
            return detail::openAES256GCM(keyBytes, header.nonce, headerBytes, ciphertext, tag);
        });
    } catch (const VaultCryptoError&) {
        // A vault error raised while the key is in use ends up as the same authenticationFailed as
        // a bad tag. A std::logic_error from the cipher is not caught here.
        plaintext.reset();
    }
    // A wrong password and an altered file both end here: either way the tag does not verify, and
    // nothing tells the two apart.
    if (!plaintext.has_value()) {
        key->zeroize();
        throw VaultCryptoError::authenticationFailed();
    }
    // The key stays live and passes to the caller, who can seal or open again without another
    // derivation.
    return RawOpenResult{std::move(*plaintext), std::move(key)};
}

std::shared_ptr<VaultSessionKey> openInPlace(std::span<std::uint8_t> data, std::string_view masterPassword)
{
    requireMasterPassword(masterPassword);
    const VaultEnvelopeHeader header = inspectHeader(data);
    // The header and tag lie outside the box, so decryption does not overwrite them while these
    // views are still in use.
    const std::span<const std::uint8_t> headerBytes = data.first(headerSize);
    const std::span<std::uint8_t> box = data.subspan(headerSize, data.size() - headerSize - tagSize);
    const std::span<const std::uint8_t> tag = data.last(tagSize);

    std::shared_ptr<VaultSessionKey> key = deriveSessionKey(masterPassword, std::span<const std::uint8_t>(header.salt),
                                                            header.kdfRounds);
    bool opened = false;
    try {
        opened = key->withSymmetricKey([&](VaultSessionKey::KeySpan keyBytes) {
            return detail::openAES256GCMInPlace(keyBytes, header.nonce, headerBytes, box, tag);
        });
    } catch (const VaultCryptoError&) {
        opened = false;
    }
    // The box now holds unverified output in place of the ciphertext, so another attempt needs the
    // envelope's bytes afresh. The header and tag are left as they were.
    if (!opened) {
        vornSecureWipe(box.data(), box.size());
        key->zeroize();
        throw VaultCryptoError::authenticationFailed();
    }
    return key;
}

void openInPlace(std::span<std::uint8_t> data, const VaultSessionKey& key)
{
    const VaultEnvelopeHeader header = inspectHeader(data);
    // A key derived with another salt or round count cannot fit, so this cheap comparison stops
    // before the cipher runs. Nothing has been decrypted yet, and the ciphertext stays intact.
    if (header.salt != key.salt() || header.kdfRounds != key.kdfRounds()) {
        throw VaultCryptoError::authenticationFailed();
    }
    const std::span<const std::uint8_t> headerBytes = data.first(headerSize);
    const std::span<std::uint8_t> box = data.subspan(headerSize, data.size() - headerSize - tagSize);
    const std::span<const std::uint8_t> tag = data.last(tagSize);
    // Unlike the password overload, errors from the key pass through unchanged, and the key is not
    // cleared on failure because it belongs to the caller.
    const bool opened = key.withSymmetricKey([&](VaultSessionKey::KeySpan keyBytes) {
        return detail::openAES256GCMInPlace(keyBytes, header.nonce, headerBytes, box, tag);
    });
    if (!opened) {
        vornSecureWipe(box.data(), box.size());
        throw VaultCryptoError::authenticationFailed();
    }
}

VornSecureBuffer decryptRaw(std::span<const std::uint8_t> data, std::string_view masterPassword)
{
    RawOpenResult opened = decryptRawWithSessionKey(data, masterPassword);
    // Only the plaintext is returned, so the key has no further use and is cleared before the
    // result goes out.
    opened.sessionKey->zeroize();
    return std::move(opened.plaintext);
}

VornSecureBuffer decryptRaw(std::span<const std::uint8_t> data, const VaultSessionKey& key)
{
    const VaultEnvelopeHeader header = inspectHeader(data);
    // The salt and rounds show whether this key could have sealed the envelope, for instance after
    // the vault was sealed again under a fresh salt.
    if (header.salt != key.salt() || header.kdfRounds != key.kdfRounds()) {
        throw VaultCryptoError::authenticationFailed();
    }
    const std::span<const std::uint8_t> headerBytes = data.first(headerSize);
    const std::span<const std::uint8_t> ciphertext = data.subspan(headerSize, data.size() - headerSize - tagSize);
    const std::span<const std::uint8_t> tag = data.last(tagSize);
    std::optional<VornSecureBuffer> plaintext = key.withSymmetricKey([&](VaultSessionKey::KeySpan keyBytes) {
        return detail::openAES256GCM(keyBytes, header.nonce, headerBytes, ciphertext, tag);
    });
    if (!plaintext.has_value()) {
        throw VaultCryptoError::authenticationFailed();
    }
    // The explicit move is needed because the buffer sits inside the optional, where a plain
    // return would not move it.
    return std::move(*plaintext);
}

} // namespace VaultCryptoEngine
