/*
 * Encodes random bytes plus a SHA-256 checksum as a grouped Base32 recovery key, parses such keys
 * back, and encrypts or decrypts the master password with them. Typed keys pass through
 * decodeValidatedBytes, and canonicalText then writes the decoded bytes out again. That round trip
 * makes different spellings of one key yield the same text, and so the same key derivation input.
 * A shortened, grouped hash for backups shares the encoder.
 */
#include "kelo/core/crypto/RecoveryKeyCodec.h"

#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/utilities/VornUtf8.h"

namespace RecoveryKeyCodec {
namespace {

constexpr std::size_t groupSize = 4;
constexpr std::size_t checksumCharacterCount = 16;
// Ten bytes are 80 bits, exactly 16 characters of 5 bits, so no padding arises. This and
// checksumCharacterCount must change together.
constexpr std::size_t checksumSourceBytes = 10;
// Four prefix characters plus eight groups of a hyphen and four characters: 4 + 8 * 5 = 44.
static_assert(canonicalLength == 44);

// Crockford Base32 of the bytes, most significant bit first, the last group padded with zero bits.
template <typename Append>
void encodeBase32(std::span<const std::uint8_t> bytes, Append&& append)
{
    std::uint32_t accumulator = 0;
    int pending = 0;
    for (const std::uint8_t byte : bytes) {
        // At most 4 bits are left over from the byte before, so 4 + 8 = 12 bits hold everything
        // still needed.
        accumulator = ((accumulator << 8) | byte) & 0xfffU;
        pending += 8;
        while (pending >= 5) {
            append(alphabet[(accumulator >> (pending - 5)) & 31U]);
            pending -= 5;
        }
    }
    // Fewer than 5 bits remain, and they come from the last byte alone. Leftover bits also imply a
    // non-empty input, so back() is valid. A single byte 0xFF gives 31 first, then its last three
    // bits padded to 11100, which is 28.
    if (pending > 0) {
        append(alphabet[(static_cast<std::uint32_t>(bytes.back()) << (5 - pending)) & 31U]);
    }
}

// "VORN-XXXX-...": the canonical text of the 20 key bytes, in a wiping buffer since it is the key itself.
[[nodiscard]] VornSecureBuffer canonicalText(std::span<const std::uint8_t> keyBytes)
{
    VornSecureBuffer text;
    text.reserve(canonicalLength);
    text.append(prefix);
    std::size_t written = 0;
    encodeBase32(keyBytes, [&](char character) {
        // The hyphen goes before each group, the first included, which also separates the prefix
        // from the key.
        if (written % groupSize == 0) {
            text.push_back('-');
        }
        text.push_back(static_cast<std::uint8_t>(character));
        ++written;
    });
    return text;
}

// Receives ICU's UTF-8 output straight into a wiping buffer.
class SecureByteSink final : public icu::ByteSink {
public:
    // Keeps a reference, so the buffer must outlive the sink.
    explicit SecureByteSink(VornSecureBuffer& out) : m_out(out) {}
    void Append(const char* bytes, std::int32_t n) override
    {
        m_out.append(std::string_view(bytes, static_cast<std::size_t>(n)));
    }

private:
    VornSecureBuffer& m_out;
};

// Expects upper-cased input. "O" is read as 0, and "I" and "L" as 1, so look-alikes typed by
// mistake still decode; a character outside the alphabet gives no value.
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
[[nodiscard]] VornSecureBuffer upperCased(std::string_view text)
{
    VornSecureBuffer result;
    // Upper-casing can lengthen a text, so some room beyond its size is reserved.
    result.reserve(text.size() + 16);
    SecureByteSink sink(result);
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8(sink);
    return result;
}

// The one parser behind validate, normalize, wrap and unwrap: the 20 key bytes, or nothing.
[[nodiscard]] std::optional<VornSecureBuffer> decodeValidatedBytes(std::string_view text)
{
    // Checked before any conversion, which bounds the work and keeps the size within the 32-bit
    // length that upperCased passes to ICU.
    if (text.size() > 4096) {
        return std::nullopt;
    }
    const VornSecureBuffer upper = upperCased(text);
    VornSecureBuffer compact;
    compact.reserve(upper.size());
    for (const char character : upper.view()) {
        // Only U+0020 and "-" are separators; tabs and line breaks stay and make the key invalid.
        if (character != ' ' && character != '-') {
            compact.push_back(static_cast<std::uint8_t>(character));
        }
    }
    std::string_view rest = compact.view();
    // The prefix is optional, and it is compared after separators are gone and case is folded, so
    // "vorn-" and "VORN " are both recognised.
    if (rest.starts_with(prefix)) {
        rest.remove_prefix(prefix.size());
    }
    if (rest.size() != keyCharacterCount) {
        return std::nullopt;
    }
    VornSecureBuffer bytes;
    bytes.reserve(keyByteCount);
    std::uint32_t accumulator = 0;
    int pending = 0;
    for (const char character : rest) {
        const std::optional<std::uint8_t> index = alphabetIndex(character);
        if (!index.has_value()) {
            return std::nullopt;
        }
        // The reverse of encodeBase32: at most 7 bits wait, and 5 more make 12. After two
        // characters 10 bits are present, so one byte is taken and 2 bits stay.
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
    // The checksum is computed again from the random part and compared with the bytes stored
    // behind it, so a mistyped character is very likely to be rejected here.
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
    return canonicalText(bytes->bytes());
}

} // namespace

namespace detail {

std::string encodeCrockfordBase32(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // Rounds the bit count up to whole characters: 10 bytes give 84 / 5 = 16, one byte gives 12 /
    // 5 = 2.
    out.reserve((bytes.size() * 8 + 4) / 5);
    encodeBase32(bytes, [&](char character) { out += character; });
    return out;
}

} // namespace detail

VornSecureBuffer generate(VornRandomSource& random)
{
    VornSecureBuffer payload(keyByteCount);
    try {
        random.fill(payload.mutableBytes().first(randomByteCount));
    } catch (const VornRandomFailure&) {
        // The source's exception is translated into VaultCryptoError, the type thrown for the
        // other failures here.
        throw VaultCryptoError::randomGenerationFailed(-1);
    }
    // The random part must be filled first, since the checksum behind it is computed from it.
    const auto digest = VornHash::sha256(payload.bytes().first(randomByteCount));
    std::copy_n(digest.begin(), checksumByteCount, payload.mutableBytes().begin() + randomByteCount);
    return canonicalText(payload.bytes());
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
    // Encoding the decoded bytes again, rather than editing the text, settles case, separators,
    // prefix and look-alikes in one step.
    return std::string(canonicalText(bytes->bytes()).view());
}

std::vector<std::uint8_t> wrapMasterPassword(std::string_view masterPassword, std::string_view recoveryKey,
                                             std::uint32_t rounds, VornRandomSource& random)
{
    // The recovery key is checked first, so with a bad key and an empty password the key error is
    // the one reported.
    const VornSecureBuffer canonical = canonicalKeyText(recoveryKey);
    if (masterPassword.empty()) {
        throw VaultCryptoError::emptyMasterPassword();
    }
    const VornSecureBuffer plaintext(masterPassword);
    const std::shared_ptr<VaultSessionKey> key =
        VaultCryptoEngine::deriveSessionKey(canonical.view(), std::nullopt, rounds, random);
    // The session key is zeroed on both ways out, after a successful encryption and before an
    // exception travels on.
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
    // Zeroed before the plaintext is checked, so the throw below can't skip it.
    opened.sessionKey->zeroize();
    // wrapMasterPassword refuses an empty password, so an empty plaintext can't be one of its
    // results and is treated as corruption, as is text that isn't UTF-8.
    if (opened.plaintext.empty() || !VornUtf8::isValid(opened.plaintext.view())) {
        throw VaultCryptoError::corruptedPayload(); // the plaintext is wiped by its destructor
    }
    // A member of a local object isn't moved implicitly on return, so std::move is needed to hand
    // the buffer over.
    return std::move(opened.plaintext);
}

// Shows the first 80 bits of the SHA-256 digest as "XXXX-XXXX-XXXX-XXXX". Empty data is accepted
// too and gives the checksum of the empty input.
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
