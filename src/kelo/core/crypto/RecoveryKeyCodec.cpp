#include "kelo/core/crypto/RecoveryKeyCodec.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultMemoryHygiene.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/utilities/VornUtf8.h"

namespace RecoveryKeyCodec {
namespace {

constexpr std::size_t groupSize = 4;
constexpr std::size_t checksumCharacterCount = 16;
constexpr std::size_t checksumSourceBytes = 10;
static_assert(canonicalLength == 44);

[[nodiscard]] std::string format(std::string_view rawCharacters)
{
    std::string text(prefix);
    for (std::size_t offset = 0; offset < rawCharacters.size(); offset += groupSize) {
        text += '-';
        text += rawCharacters.substr(offset, groupSize);
    }
    return text;
}

[[nodiscard]] std::optional<std::uint8_t> alphabetIndex(char character)
{
    switch (character) {
    case 'O':
        character = '0';
        break;
    case 'I':
    case 'L':
        character = '1';
        break;
    default:
        break;
    }
    const std::size_t index = alphabet.find(character);
    if (index == std::string_view::npos) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(index);
}

// Full Unicode upper-casing, so every letter a user may type is treated the way the key's text is compared.
[[nodiscard]] std::string upperCased(std::string_view text)
{
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(result);
    return result;
}

// The one parser behind validate, normalize, wrap and unwrap: the 20 key bytes, or nothing.
[[nodiscard]] std::optional<VornSecureBuffer> decodeValidatedBytes(std::string_view text)
{
    if (text.size() > 4096) {
        return std::nullopt;
    }
    std::string compact;
    for (const char character : upperCased(text)) {
        // Only U+0020 and "-" are separators; tabs and line breaks stay and make the key invalid.
        if (character != ' ' && character != '-') {
            compact += character;
        }
    }
    std::string_view rest = compact;
    if (rest.starts_with(prefix)) {
        rest.remove_prefix(prefix.size());
    }
    if (rest.size() != keyCharacterCount) {
        return std::nullopt;
    }
    VornSecureBuffer bytes;
    std::uint32_t accumulator = 0;
    int pending = 0;
    for (const char character : rest) {
        const std::optional<std::uint8_t> index = alphabetIndex(character);
        if (!index.has_value()) {
            return std::nullopt;
        }
        accumulator = ((accumulator << 5) | *index) & 0xfffU;
        pending += 5;
        if (pending >= 8) {
            bytes.push_back(static_cast<std::uint8_t>((accumulator >> (pending - 8)) & 0xffU));
            pending -= 8;
        }
    }
    if (bytes.size() != keyByteCount) {
        return std::nullopt; // unreachable: 32 characters are exactly 20 bytes
    }
    const auto digest = VornHash::sha256(bytes.bytes().first(randomByteCount));
    if (!vornConstantTimeEquals(bytes.bytes().last(checksumByteCount),
                                std::span<const std::uint8_t>(digest.data(), checksumByteCount))) {
        return std::nullopt;
    }
    return bytes;
}

// The canonical key text, held in a wiping buffer because it is the key material of the keyslot.
[[nodiscard]] VornSecureBuffer canonicalKeyText(std::string_view recoveryKey)
{
    const std::optional<VornSecureBuffer> bytes = decodeValidatedBytes(recoveryKey);
    if (!bytes.has_value()) {
        throw VaultCryptoError::invalidRecoveryKey();
    }
    std::string text = format(detail::encodeCrockfordBase32(bytes->bytes()));
    VornSecureBuffer canonical(text);
    VaultMemoryHygiene::secureZero(text);
    return canonical;
}

} // namespace

namespace detail {

std::string encodeCrockfordBase32(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve((bytes.size() * 8 + 4) / 5);
    std::uint32_t accumulator = 0;
    int pending = 0;
    for (const std::uint8_t byte : bytes) {
        accumulator = ((accumulator << 8) | byte) & 0xfffU;
        pending += 8;
        while (pending >= 5) {
            out += alphabet[(accumulator >> (pending - 5)) & 31U];
            pending -= 5;
        }
    }
    if (pending > 0) {
        out += alphabet[(static_cast<std::uint32_t>(bytes.back()) << (5 - pending)) & 31U];
    }
    return out;
}

} // namespace detail

std::string generate(VornRandomSource& random)
{
    std::vector<std::uint8_t> payload = VaultCryptoEngine::randomBytes(randomByteCount, random);
    const auto digest = VornHash::sha256(payload);
    payload.insert(payload.end(), digest.begin(), digest.begin() + checksumByteCount);
    return format(detail::encodeCrockfordBase32(payload));
}

bool validate(std::string_view text)
{
    return decodeValidatedBytes(text).has_value();
}

std::optional<std::string> normalize(std::string_view text)
{
    const std::optional<VornSecureBuffer> bytes = decodeValidatedBytes(text);
    if (!bytes.has_value()) {
        return std::nullopt;
    }
    return format(detail::encodeCrockfordBase32(bytes->bytes()));
}

std::vector<std::uint8_t> wrapMasterPassword(std::string_view masterPassword, std::string_view recoveryKey,
                                             std::uint32_t rounds, VornRandomSource& random)
{
    const VornSecureBuffer canonical = canonicalKeyText(recoveryKey);
    if (masterPassword.empty()) {
        throw VaultCryptoError::emptyMasterPassword();
    }
    const VornSecureBuffer plaintext(masterPassword);
    const std::shared_ptr<VaultSessionKey> key =
        VaultCryptoEngine::deriveSessionKey(canonical.view(), std::nullopt, rounds, random);
    try {
        std::vector<std::uint8_t> envelope = VaultCryptoEngine::encryptRaw(plaintext.bytes(), *key, random);
        key->zeroize();
        return envelope;
    } catch (...) {
        key->zeroize();
        throw;
    }
}

VornSecureBuffer unwrapMasterPassword(std::span<const std::uint8_t> keyslot, std::string_view recoveryKey)
{
    const VornSecureBuffer canonical = canonicalKeyText(recoveryKey);
    VaultCryptoEngine::RawOpenResult opened = VaultCryptoEngine::decryptRawWithSessionKey(keyslot, canonical.view());
    opened.sessionKey->zeroize();
    if (opened.plaintext.empty() || !VornUtf8::isValid(opened.plaintext.view())) {
        throw VaultCryptoError::corruptedPayload(); // the plaintext is wiped by its destructor
    }
    return std::move(opened.plaintext);
}

std::string backupChecksum(std::span<const std::uint8_t> data)
{
    const auto digest = VornHash::sha256(data);
    const std::string characters =
        detail::encodeCrockfordBase32(std::span<const std::uint8_t>(digest.data(), checksumSourceBytes));
    std::string text;
    for (std::size_t offset = 0; offset < checksumCharacterCount; offset += groupSize) {
        if (offset > 0) {
            text += '-';
        }
        text += characters.substr(offset, groupSize);
    }
    return text;
}

} // namespace RecoveryKeyCodec
