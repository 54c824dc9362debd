#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultHeader.h"
#include "kelo/core/crypto/VaultKeyDerivation.h"
#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentDecoding.h"
#include "vornkit/files/VornSecureFileReader.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

// The vault envelope: PBKDF2-HMAC-SHA256 key derivation and AES-256-GCM sealing with the 53 header bytes as
// associated data. Stateless; every failure is a VaultCryptoError. Passwords are taken as their exact UTF-8
// bytes (no normalisation, no trimming). Plaintext comes back in a wiping buffer the caller owns.
namespace VaultCryptoEngine {

inline constexpr std::uint32_t defaultKDFRounds = VaultHeader::defaultKDFRounds;
inline constexpr std::uint32_t minimumKDFRounds = VaultHeader::minimumKDFRounds;
inline constexpr std::uint32_t maximumKDFRounds = VaultHeader::maximumKDFRounds;
// Zero bytes to read after a vault file, so its plaintext can be decoded where it is opened.
inline constexpr std::size_t readPadding = VaultDocumentDecoding::padding;

struct RawOpenResult {
    VornSecureBuffer plaintext;
    std::shared_ptr<VaultSessionKey> sessionKey;
};

struct DocumentOpenResult {
    VaultDocument document;
    std::shared_ptr<VaultSessionKey> sessionKey;
};

// `count` bytes from the random source; randomGenerationFailed when it fails.
[[nodiscard]] std::vector<std::uint8_t> randomBytes(std::size_t count,
                                                    VornRandomSource& random);

// Checks the password (not empty), the rounds (10000..5000000) and a given salt (32 bytes), in that order;
// draws a fresh salt when none is given.
[[nodiscard]] std::shared_ptr<VaultSessionKey> deriveSessionKey(std::string_view masterPassword,
                                                                std::optional<std::span<const std::uint8_t>> salt,
                                                                std::uint32_t rounds, VornRandomSource& random);
// The same for a salt already chosen (an existing envelope's), which needs no randomness.
[[nodiscard]] std::shared_ptr<VaultSessionKey> deriveSessionKey(std::string_view masterPassword,
                                                                std::span<const std::uint8_t> salt, std::uint32_t rounds);

// Seals under a fresh nonce with the key's salt and rounds in the header.
[[nodiscard]] std::vector<std::uint8_t> encryptRaw(std::span<const std::uint8_t> plaintext, const VaultSessionKey& key,
                                                   VornRandomSource& random);
// The same with a key derived under a fresh salt and zeroised before returning.
[[nodiscard]] std::vector<std::uint8_t> encryptRaw(std::span<const std::uint8_t> plaintext,
                                                   std::string_view masterPassword, std::uint32_t rounds,
                                                   VornRandomSource& random);
// Takes an envelope's bytes in file order, piece by piece; a piece lives only during the call.
using ByteSink = std::function<void(std::span<const std::uint8_t> bytes)>;

// The seal of one envelope, given its plaintext in pieces: header, each piece encrypted where it lies, then the
// tag. Made before any byte goes out, so a cleared key (sessionKeyZeroized) or a failing random source fails
// first. The key is lent only while the cipher is set up; the cipher's copy is cleansed when this is destroyed.
class EnvelopeSealer {
public:
    // A fresh nonce for every envelope: one key seals many saves of the same vault.
    EnvelopeSealer(const VaultSessionKey& key, VornRandomSource& random);
    ~EnvelopeSealer();
    EnvelopeSealer(const EnvelopeSealer&) = delete;
    EnvelopeSealer& operator=(const EnvelopeSealer&) = delete;

    // The key's rounds and salt and the nonce; also the associated data.
    [[nodiscard]] std::span<const std::uint8_t, VaultHeader::headerSize> header() const noexcept { return m_header; }
    // Encrypts the next piece of the plaintext in place.
    void seal(std::span<std::uint8_t> piece);
    // The tag over everything sealed; nothing may be sealed after it.
    [[nodiscard]] std::array<std::uint8_t, VaultHeader::tagSize> finish();

private:
    struct Cipher;
    std::unique_ptr<Cipher> m_cipher;
    std::array<std::uint8_t, VaultHeader::headerSize> m_header{};
};

// Fills the plaintext's place in the envelope being built, every byte of it.
using PlaintextWriter = std::function<void(std::span<std::uint8_t> plaintext)>;
// Seals like encryptRaw a plaintext of `size` bytes that `write` puts straight into the envelope, where it is
// then encrypted in place: it is written once and no copy of it is left behind. On failure its bytes are wiped.
[[nodiscard]] std::vector<std::uint8_t> encryptWritten(std::size_t size, const PlaintextWriter& write,
                                                       const VaultSessionKey& key, VornRandomSource& random);

[[nodiscard]] VaultEnvelopeHeader inspectHeader(std::span<const std::uint8_t> data);

// Checks the password first, then the header, then derives the key from the file's salt and rounds and opens
// the box with the file's own header bytes as associated data.
[[nodiscard]] RawOpenResult decryptRawWithSessionKey(std::span<const std::uint8_t> data, std::string_view masterPassword);
[[nodiscard]] VornSecureBuffer decryptRaw(std::span<const std::uint8_t> data, std::string_view masterPassword);
// Opens an envelope sealed with this key (encryptRaw above) without deriving again: authenticationFailed when
// the header's salt or rounds are not the key's or the box does not open.
[[nodiscard]] VornSecureBuffer decryptRaw(std::span<const std::uint8_t> data, const VaultSessionKey& key);
// The same checks and key, opening the box where it lies: on return the plaintext is the part of `data` between
// the header and the tag. On failure that part is wiped.
[[nodiscard]] std::shared_ptr<VaultSessionKey> openInPlace(std::span<std::uint8_t> data,
                                                           std::string_view masterPassword);
// The same with a session's key, without deriving again: the checks of decryptRaw with a key, the box opened
// where it lies. On failure that part is wiped.
void openInPlace(std::span<std::uint8_t> data, const VaultSessionKey& key);

// The document's compact JSON (sorted keys, whole-second UTC dates), sealed; the JSON is wiped either way.
[[nodiscard]] std::vector<std::uint8_t> encrypt(const VaultDocument& document, const VaultSessionKey& key,
                                                VornRandomSource& random);
[[nodiscard]] std::vector<std::uint8_t> encrypt(const VaultDocument& document, std::string_view masterPassword,
                                                std::uint32_t rounds,
                                                VornRandomSource& random);
// Opens and decodes; a plaintext that is not a valid document is corruptedPayload (the key is zeroised then).
// Items missing an id or a date get them from `random` and `clock`.
[[nodiscard]] DocumentOpenResult decryptWithSessionKey(std::span<const std::uint8_t> data,
                                                       std::string_view masterPassword, const VornClock& clock,
                                                       VornRandomSource& random);
[[nodiscard]] VaultDocument decrypt(std::span<const std::uint8_t> data, std::string_view masterPassword,
                                    const VornClock& clock, VornRandomSource& random);
// Opens an envelope sealed under this key (decryptRaw with a key) and decodes it: authenticationFailed when the
// file is no longer sealed under it (its password changed), the key untouched either way.
[[nodiscard]] VaultDocument decryptWithKey(std::span<const std::uint8_t> data, const VaultSessionKey& key,
                                           const VornClock& clock, VornRandomSource& random);
// The same for an envelope read with padding (VornSecureFileReader::read with readPadding): the box
// is opened where it lies and the document decoded from the plaintext there, so the vault's bytes are never
// copied. The buffer holds plaintext afterwards only until this returns: it is wiped on every path.
// With `visitItem`, each item goes to it as it is decoded and the document keeps none.
[[nodiscard]] DocumentOpenResult decryptInPlaceWithSessionKey(VornPaddedSecureBytes& envelope,
                                                              std::string_view masterPassword, const VornClock& clock,
                                                              VornRandomSource& random,
                                                              const VaultItemVisitor* visitItem = nullptr);
// decryptWithKey for an envelope read with padding, opened and decoded where it lies as above: the buffer is
// wiped on every path, the key untouched.
[[nodiscard]] VaultDocument decryptInPlaceWithKey(VornPaddedSecureBytes& envelope, const VaultSessionKey& key,
                                                  const VornClock& clock, VornRandomSource& random);

namespace detail {
// Bare AES-256-GCM, for published vectors. `open` returns nothing when the tag does not verify.
struct SealedParts {
    std::vector<std::uint8_t> ciphertext;
    std::array<std::uint8_t, VaultHeader::tagSize> tag{};
};
[[nodiscard]] SealedParts sealAES256GCM(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                        std::span<const std::uint8_t> associatedData,
                                        std::span<const std::uint8_t> plaintext);
[[nodiscard]] std::optional<VornSecureBuffer> openAES256GCM(std::span<const std::uint8_t> key,
                                                            std::span<const std::uint8_t> nonce,
                                                            std::span<const std::uint8_t> associatedData,
                                                            std::span<const std::uint8_t> ciphertext,
                                                            std::span<const std::uint8_t> tag);
// The same opened in place: `data` holds the ciphertext and, when this returns true, the plaintext. On false its
// bytes are unauthenticated and must be wiped.
[[nodiscard]] bool openAES256GCMInPlace(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                        std::span<const std::uint8_t> associatedData, std::span<std::uint8_t> data,
                                        std::span<const std::uint8_t> tag);
} // namespace detail

} // namespace VaultCryptoEngine
