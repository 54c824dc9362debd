/*
 * Tests password-based sealing: PBKDF2 derives a key from password, salt and rounds, and
 * AES-256-GCM seals the plaintext with the header as associated data. An envelope holds the magic
 * in bytes 0 to 3, the version in 4, rounds in 5 to 8, salt in 9 to 40, nonce in 41 to 52, then
 * ciphertext and a 16-byte tag. The primitives are compared with vectors from data files; later
 * tests use whole envelopes, reusable session keys and encoded documents. Errors are compared as
 * values, so the order of the engine's checks is tested too.
 */
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaptureVaultCryptoError.h"
#include "FakeRandomSource.h"
#include "SystemSources.h"
#include "VornTestBytes.h"
#include "VornTestEnvironment.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultTestDocuments.h"
#include "vornkit/files/VornSecureFileReader.h"
#include "vornkit/security/VornHash.h"

using VornTestBytes::bytesOf;
using VornTestBytes::fromHex;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Record = std::map<std::string, std::string>;
// The lowest accepted count, 10000, keeps the many derivations in these tests short.
constexpr std::uint32_t kdfRounds = VaultCryptoEngine::minimumKDFRounds;
constexpr std::string_view password = "correct horse battery staple";

// Blank-line separated records of "key: value" lines; an unknown key fails the test.
std::vector<Record> readRecords(const std::string& relative, const std::vector<std::string>& keys)
{
    std::istringstream in(VornTestFiles::readText(VornTestFiles::dataPath(relative)));
    std::vector<Record> records;
    Record current;
    std::string line;
    // An empty record is not pushed, so several blank lines in a row, or one at the top, add
    // nothing.
    auto flush = [&] {
        if (!current.empty()) {
            records.push_back(current);
            current.clear();
        }
    };
    while (std::getline(in, line)) {
        if (line.starts_with("#")) {
            continue;
        }
        if (line.empty()) {
            flush();
            continue;
        }
        // Splits at the first colon, so a value may hold colons itself, and a line that ends at
        // its colon has an empty value. A line with no colon is reported and reading goes on: npos
        // + 1 wraps to 0, so key and value are both the whole line.
        const auto colon = line.find(':');
        EXPECT_NE(colon, std::string::npos) << line;
        const std::string key = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        // One space is removed and further ones stay, so a password or salt can begin with a
        // space.
        if (value.starts_with(" ")) {
            value.erase(0, 1);
        }
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << "unknown key " << key << " in " << relative;
        current[key] = value;
    }
    // A file may end right after its last record, with no blank line to close it, so that record
    // is pushed here.
    flush();
    // Without this check an empty file would make the callers' loops run zero times and pass.
    EXPECT_FALSE(records.empty()) << relative;
    return records;
}

// Seals under the fixed password with a new random salt and nonce, so two calls give different
// envelopes.
Bytes sealSample(std::span<const std::uint8_t> plaintext = bytesOf("secret plaintext"))
{
    return VaultCryptoEngine::encryptRaw(plaintext, password, kdfRounds, systemRandom());
}

} // namespace

TEST(VaultCryptoEngineTest, DerivationMatchesPublishedPBKDF2Vectors)
{
    // vector.at throws when a record lacks a key, so an incomplete vector fails the test instead
    // of being compared as empty text.
    for (const Record& vector : readRecords("kdf/pbkdf2-hmac-sha256.vectors", {"name", "password", "salt", "rounds", "key"})) {
        SCOPED_TRACE(vector.at("name"));
        const Bytes expected = fromHex(vector.at("key"));
        // Password and salt stand in the file as plain text, the key as hex. expected.size() sets
        // the output length, so one loop handles vectors of different lengths.
        const VornSecureBuffer derived = VaultCryptoEngine::detail::deriveKey(
            vector.at("password"), bytesOf(vector.at("salt")),
            static_cast<std::uint32_t>(std::stoul(vector.at("rounds"))), expected.size());
        EXPECT_EQ(Bytes(derived.bytes().begin(), derived.bytes().end()), expected);
        // A second way to compute the same function, held to the same vectors: it must match
        // deriveKey for the same input.
        const VornSecureBuffer precomputed = VaultCryptoEngine::detail::deriveKeyPrecomputed(
            vector.at("password"), bytesOf(vector.at("salt")),
            static_cast<std::uint32_t>(std::stoul(vector.at("rounds"))), expected.size());
        EXPECT_EQ(Bytes(precomputed.bytes().begin(), precomputed.bytes().end()), expected);
        // The vault key is the first 32 bytes of the same stream.
        const VornSecureBuffer key = VaultCryptoEngine::detail::deriveKey(
            vector.at("password"), bytesOf(vector.at("salt")), static_cast<std::uint32_t>(std::stoul(vector.at("rounds"))));
        // With SHA-256, PBKDF2 builds its output in 32-byte blocks, so a shorter request gives a
        // prefix of a longer one. A vector's key must hold at least 32 bytes for begin() + 32 to
        // be valid.
        EXPECT_EQ(Bytes(key.bytes().begin(), key.bytes().end()), Bytes(expected.begin(), expected.begin() + 32));
    }
}

TEST(VaultCryptoEngineTest, SealAndOpenMatchPublishedGCMVectors)
{
    for (const Record& vector :
         readRecords("aead/aes-256-gcm.vectors", {"name", "key", "nonce", "aad", "plaintext", "ciphertext", "tag"})) {
        SCOPED_TRACE(vector.at("name"));
        const Bytes key = fromHex(vector.at("key"));
        const Bytes nonce = fromHex(vector.at("nonce"));
        const Bytes aad = fromHex(vector.at("aad"));
        const Bytes plaintext = fromHex(vector.at("plaintext"));
        const Bytes ciphertext = fromHex(vector.at("ciphertext"));
        const Bytes tag = fromHex(vector.at("tag"));

        const auto sealed = VaultCryptoEngine::detail::sealAES256GCM(key, nonce, aad, plaintext);
        EXPECT_EQ(sealed.ciphertext, ciphertext);
        EXPECT_EQ(Bytes(sealed.tag.begin(), sealed.tag.end()), tag);

        const auto opened = VaultCryptoEngine::detail::openAES256GCM(key, nonce, aad, ciphertext, tag);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(Bytes(opened->bytes().begin(), opened->bytes().end()), plaintext);

        Bytes badTag = tag;
        // One flipped bit in the tag must yield no plaintext at all, just an empty optional.
        badTag.back() ^= 0x01;
        EXPECT_FALSE(VaultCryptoEngine::detail::openAES256GCM(key, nonce, aad, ciphertext, badTag).has_value());
    }
}

TEST(VaultCryptoEngineTest, DefaultRoundsAreStoredBigEndian)
{
    // nullopt asks for a fresh random salt. Salt and rounds travel with the key, and encryptRaw
    // writes them into the header.
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, VaultCryptoEngine::defaultKDFRounds,
                                                         systemRandom());
    const Bytes envelope = VaultCryptoEngine::encryptRaw(bytesOf("x"), *key, systemRandom());
    // Byte 4 is the version, 1. Then 310000 is 0x0004BAF0, highest byte first: 4 * 65536 + 0xBA *
    // 256 + 0xF0 = 262144 + 47616 + 240.
    EXPECT_EQ(Bytes(envelope.begin() + 4, envelope.begin() + 9), (Bytes{0x01, 0x00, 0x04, 0xBA, 0xF0}));
    EXPECT_EQ(VaultCryptoEngine::inspectHeader(envelope).kdfRounds, 310000u);
    // decryptRaw is given no round count: it reads 310000 from the envelope, so a vault stays
    // readable if the default changes.
    EXPECT_EQ(VaultCryptoEngine::decryptRaw(envelope, password).view(), "x");
}

TEST(VaultCryptoEngineTest, EnvelopeLayoutHoldsHeaderCiphertextAndTag)
{
    // 17 bytes, one more than an AES block, so a padded ciphertext would show in the size: 53 + 17
    // + 16 = 86.
    const Bytes plaintext = bytesOf("seventeen bytes!!");
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, kdfRounds, systemRandom());
    const Bytes envelope = VaultCryptoEngine::encryptRaw(plaintext, *key, systemRandom());
    ASSERT_EQ(envelope.size(), 53 + plaintext.size() + 16);
    EXPECT_EQ(std::string(envelope.begin(), envelope.begin() + 4), "VKV1");
    EXPECT_EQ(envelope[4], 1);
    EXPECT_TRUE(std::equal(key->salt().begin(), key->salt().end(), envelope.begin() + 9));

    // The envelope is exactly the GCM seal of the plaintext under the header as associated data.
    const auto header = VaultCryptoEngine::inspectHeader(envelope);
    // The key bytes are handed to a callback instead of being returned, so the comparison has to
    // happen inside it.
    key->withSymmetricKey([&](VaultSessionKey::KeySpan keyBytes) {
        // first(53) is the whole header, salt and nonce included, which is why a change to any of
        // it breaks the tag.
        const auto parts = VaultCryptoEngine::detail::sealAES256GCM(
            keyBytes, header.nonce, std::span<const std::uint8_t>(envelope).first(53), plaintext);
        EXPECT_TRUE(std::equal(parts.ciphertext.begin(), parts.ciphertext.end(), envelope.begin() + 53));
        EXPECT_TRUE(std::equal(parts.tag.begin(), parts.tag.end(), envelope.end() - 16));
    });
}

TEST(VaultCryptoEngineTest, TwoSealsWithOneKeyDifferOnlyFromTheNonceOn)
{
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, kdfRounds, systemRandom());
    const Bytes plaintext = bytesOf("the same plaintext");
    // Each call draws its own nonce. Two messages under the same key and nonce would break GCM, so
    // reusing a session key depends on this.
    const Bytes first = VaultCryptoEngine::encryptRaw(plaintext, *key, systemRandom());
    const Bytes second = VaultCryptoEngine::encryptRaw(plaintext, *key, systemRandom());
    ASSERT_EQ(first.size(), second.size());
    // The first 41 bytes, up to the end of the salt, are fixed by the key and must be equal; the
    // 12 nonce bytes differ, and with them ciphertext and tag.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 41, second.begin()));
    EXPECT_FALSE(std::equal(first.begin() + 41, first.begin() + 53, second.begin() + 41));
    EXPECT_FALSE(std::equal(first.begin() + 53, first.end(), second.begin() + 53));
}

TEST(VaultCryptoEngineTest, EmptyPlaintextGivesTheSmallestEnvelope)
{
    const Bytes envelope = sealSample({});
    // 53 header bytes and a 16-byte tag with no ciphertext between them; the next test cuts an
    // envelope one byte below this size.
    EXPECT_EQ(envelope.size(), 69u);
    EXPECT_TRUE(VaultCryptoEngine::decryptRaw(envelope, password).empty());
    // As a document, an empty plaintext is damaged content, not a wrong password.
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::decrypt(envelope, password, systemClock(), systemRandom())); }),
              VaultCryptoError::corruptedPayload());
}

TEST(VaultCryptoEngineTest, RefusesMalformedEnvelopesBeforeDerivingAKey)
{
    const Bytes valid = sealSample();
    auto withByte = [&](std::size_t index, std::uint8_t value) {
        Bytes copy = valid;
        copy[index] = value;
        return copy;
    };
    // Writes bytes 5 to 8 highest first: 9999 is 0x270F, stored as 00 00 27 0F.
    auto withRounds = [&](std::uint32_t rounds) {
        Bytes copy = valid;
        copy[5] = static_cast<std::uint8_t>(rounds >> 24);
        copy[6] = static_cast<std::uint8_t>(rounds >> 16);
        copy[7] = static_cast<std::uint8_t>(rounds >> 8);
        copy[8] = static_cast<std::uint8_t>(rounds);
        return copy;
    };
    struct Case {
        std::string name;
        Bytes data;
        VaultCryptoError expected;
    };
    Bytes wrongMagicShort(20, 'Z');
    // The 20-byte case fixes the order of checks: its magic is wrong too, yet the length is what
    // gets reported. 68 bytes fall one short of the minimum although the header is whole. The
    // count 4294967295 shows why rounds are limited before derivation: a damaged file could
    // otherwise demand billions of them.
    const std::vector<Case> cases = {
        {"68 bytes of a valid header", Bytes(valid.begin(), valid.begin() + 68), VaultCryptoError::corruptedPayload()},
        {"20 bytes with a wrong magic", wrongMagicShort, VaultCryptoError::corruptedPayload()},
        {"wrong magic", withByte(3, '2'), VaultCryptoError::invalidMagicHeader()},
        {"version 0", withByte(4, 0), VaultCryptoError::unsupportedFormatVersion(0)},
        {"version 2", withByte(4, 2), VaultCryptoError::unsupportedFormatVersion(2)},
        {"rounds 9999", withRounds(9999), VaultCryptoError::invalidKDFRounds(9999)},
        {"rounds 5000001", withRounds(5'000'001), VaultCryptoError::invalidKDFRounds(5'000'001)},
        {"rounds 0", withRounds(0), VaultCryptoError::invalidKDFRounds(0)},
        {"rounds 4294967295", withRounds(0xFFFFFFFFu), VaultCryptoError::invalidKDFRounds(0xFFFFFFFFu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::decryptRaw(c.data, password)); }), c.expected);
        EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::inspectHeader(c.data)); }), c.expected);
    }
}

TEST(VaultCryptoEngineTest, RoundCountBoundsAreAccepted)
{
    for (const std::uint32_t rounds : {VaultCryptoEngine::minimumKDFRounds, VaultCryptoEngine::maximumKDFRounds}) {
        SCOPED_TRACE(rounds);
        // The header is rewritten and inspected but no key is derived, so the highest count costs
        // no time. With that count the tag no longer fits, which inspectHeader does not check.
        Bytes envelope = sealSample();
        envelope[5] = static_cast<std::uint8_t>(rounds >> 24);
        envelope[6] = static_cast<std::uint8_t>(rounds >> 16);
        envelope[7] = static_cast<std::uint8_t>(rounds >> 8);
        envelope[8] = static_cast<std::uint8_t>(rounds);
        EXPECT_EQ(VaultCryptoEngine::inspectHeader(envelope).kdfRounds, rounds);
    }
    // The same limits apply when a key is made, so a session key cannot carry a count that reading
    // would refuse.
    EXPECT_EQ(captureCryptoError([] { static_cast<void>(VaultCryptoEngine::deriveSessionKey(password, std::nullopt, 9999, systemRandom())); }),
              VaultCryptoError::invalidKDFRounds(9999));
    EXPECT_EQ(captureCryptoError([] { static_cast<void>(VaultCryptoEngine::deriveSessionKey(password, std::nullopt, 5'000'001, systemRandom())); }),
              VaultCryptoError::invalidKDFRounds(5'000'001));
}

TEST(VaultCryptoEngineTest, AnyAlteredBitFailsAuthentication)
{
    const Bytes valid = sealSample();
    struct Case {
        std::string name;
        std::size_t index;
    };
    // The indices sit at field borders, where an offset wrong by one would show. Magic and version
    // are left out, since a change there is refused earlier with an error of its own.
    const std::vector<Case> cases = {
        {"salt", 9}, {"last salt byte", 40}, {"nonce", 41}, {"last nonce byte", 52},
        {"ciphertext", 53}, {"tag", valid.size() - 16}, {"last tag byte", valid.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes altered = valid;
        altered[c.index] ^= 0x01;
        EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::decryptRaw(altered, password)); }),
                  VaultCryptoError::authenticationFailed());
    }
    // A header byte that still passes inspection is authenticated too: the rounds field.
    Bytes rounds = valid;
    // 10000 is 0x2710, so the low byte goes from 0x10 to 0x11 and the count stays in range; 9999
    // would be refused before the tag is checked.
    rounds[8] ^= 0x01; // 10000 -> 10001
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::decryptRaw(rounds, password)); }),
              VaultCryptoError::authenticationFailed());
    // A wrong password gives the same error as altered data, because a failed tag cannot tell the
    // two apart.
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::decryptRaw(valid, "Correct horse battery staple")); }),
              VaultCryptoError::authenticationFailed());
}

TEST(VaultCryptoEngineTest, EmptyPasswordIsRefusedBeforeTheDataIsRead)
{
    // With a password given, the first two inputs would be too short and report corruptedPayload,
    // so the password check has to come first.
    for (const Bytes& data : {Bytes{}, Bytes(20, 'Z'), sealSample()}) {
        EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::decryptRaw(data, "")); }),
                  VaultCryptoError::emptyMasterPassword());
    }
    EXPECT_EQ(captureCryptoError([] { static_cast<void>(VaultCryptoEngine::encryptRaw(bytesOf("x"), "", kdfRounds, systemRandom())); }),
              VaultCryptoError::emptyMasterPassword());
    // Only zero characters are empty: spaces are a password.
    const Bytes spaces = VaultCryptoEngine::encryptRaw(bytesOf("x"), "   ", kdfRounds, systemRandom());
    EXPECT_EQ(VaultCryptoEngine::decryptRaw(spaces, "   ").view(), "x");
}

TEST(VaultCryptoEngineTest, PasswordBytesAreNotNormalised)
{
    // Both are shown as Ü, but the first is two bytes and the second three, so they derive
    // different keys. A password has to be entered in the form it was sealed with.
    const std::string precomposed = "\xC3\x9C"; // U+00DC
    const std::string decomposed = "U\xCC\x88"; // U+0055 U+0308
    const Bytes envelope = VaultCryptoEngine::encryptRaw(bytesOf("x"), precomposed, kdfRounds, systemRandom());
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::decryptRaw(envelope, decomposed)); }),
              VaultCryptoError::authenticationFailed());
    EXPECT_EQ(VaultCryptoEngine::decryptRaw(envelope, precomposed).view(), "x");
}

TEST(VaultCryptoEngineTest, GivenSaltMustHoldThirtyTwoBytes)
{
    for (const std::size_t size : {31u, 33u}) {
        const Bytes salt(size, 7);
        EXPECT_EQ(captureCryptoError([&] {
                      static_cast<void>(
                          VaultCryptoEngine::deriveSessionKey(password, std::span<const std::uint8_t>(salt), kdfRounds));
                  }),
                  VaultCryptoError::corruptedPayload());
    }
    const Bytes salt(32, 7);
    // No random source is passed, as a given salt leaves nothing to draw. Password, salt and
    // rounds then fix the key, so a and b must match.
    const auto a = VaultCryptoEngine::deriveSessionKey(password, std::span<const std::uint8_t>(salt), kdfRounds);
    const auto b = VaultCryptoEngine::deriveSessionKey(password, std::span<const std::uint8_t>(salt), kdfRounds);
    EXPECT_TRUE(std::equal(a->salt().begin(), a->salt().end(), salt.begin()));
    a->withSymmetricKey([&](VaultSessionKey::KeySpan ka) {
        b->withSymmetricKey([&](VaultSessionKey::KeySpan kb) { EXPECT_TRUE(std::equal(ka.begin(), ka.end(), kb.begin())); });
    });
}

TEST(VaultCryptoEngineTest, RandomFailureProducesNothing)
{
    // This source fails when asked for bytes. The error carries a code that need only be nonzero,
    // so the checks further down compare the case and ignore the code.
    FakeRandomSource failing = FakeRandomSource::failing();
    const VaultCryptoError error = captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::randomBytes(12, failing)); });
    EXPECT_EQ(error.errorCase(), VaultCryptoError::Case::randomGenerationFailed);
    EXPECT_NE(error.value(), 0);
    EXPECT_EQ(captureCryptoError([&] {
                  static_cast<void>(VaultCryptoEngine::deriveSessionKey(password, std::nullopt, kdfRounds, failing));
              }).errorCase(),
              VaultCryptoError::Case::randomGenerationFailed);
    // The key comes from a working source, so the failure below is in drawing the nonce and not
    // the salt.
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, kdfRounds, systemRandom());
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::encryptRaw(bytesOf("x"), *key, failing)); }).errorCase(),
              VaultCryptoError::Case::randomGenerationFailed);
}

TEST(VaultCryptoEngineTest, ZeroisedKeyRefusesToSealButOpeningStillWorks)
{
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, kdfRounds, systemRandom());
    const Bytes envelope = VaultCryptoEngine::encryptRaw(bytesOf("x"), *key, systemRandom());
    key->zeroize();
    EXPECT_TRUE(key->isZeroized());
    key->zeroize();
    EXPECT_TRUE(key->isZeroized());
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::encryptRaw(bytesOf("x"), *key, systemRandom())); }),
              VaultCryptoError::sessionKeyZeroized());
    EXPECT_EQ(captureCryptoError([&] { key->withSymmetricKey([](VaultSessionKey::KeySpan) {}); }),
              VaultCryptoError::sessionKeyZeroized());
    // decryptRaw derives a key of its own from the password and the stored salt, so the cleared
    // one is not involved.
    EXPECT_EQ(VaultCryptoEngine::decryptRaw(envelope, password).view(), "x");
}

TEST(VaultCryptoEngineTest, OpeningReturnsAKeyThatSealsUnderTheFilesSaltAndRounds)
{
    const Bytes envelope = sealSample();
    VaultCryptoEngine::RawOpenResult opened = VaultCryptoEngine::decryptRawWithSessionKey(envelope, password);
    EXPECT_EQ(opened.plaintext.view(), "secret plaintext");
    EXPECT_EQ(opened.sessionKey->kdfRounds(), kdfRounds);
    // Sealing with the returned key needs no second derivation. Salt and rounds stay those of the
    // file, so the first 41 bytes match and the same password still opens the result, while the
    // nonce is new.
    const Bytes resealed = VaultCryptoEngine::encryptRaw(bytesOf("next"), *opened.sessionKey, systemRandom());
    EXPECT_TRUE(std::equal(envelope.begin(), envelope.begin() + 41, resealed.begin()));
    EXPECT_EQ(VaultCryptoEngine::decryptRaw(resealed, password).view(), "next");
}

TEST(VaultCryptoEngineTest, DocumentRoundTrips)
{
    const VaultDocument document = VaultTestDocuments::sample();
    const Bytes envelope = VaultCryptoEngine::encrypt(document, password, kdfRounds, systemRandom());
    VaultCryptoEngine::DocumentOpenResult opened = VaultCryptoEngine::decryptWithSessionKey(envelope, password, systemClock(), systemRandom());
    EXPECT_EQ(opened.document, document);
    EXPECT_FALSE(opened.sessionKey->isZeroized());

    // The sealed plaintext is compact JSON with sorted keys: it starts with createdAt and ends with vaultName.
    const VornSecureBuffer json = VaultCryptoEngine::decryptRaw(envelope, password);
    EXPECT_TRUE(json.view().starts_with("{\"createdAt\":\"2025-10-09T08:53:20Z\""));
    EXPECT_TRUE(json.view().ends_with("\"vaultName\":\"Work\"}"));
}

TEST(VaultCryptoEngineTest, ADocumentSealedWhereItIsWrittenIsTheSealOfItsEncodedText)
{
    const VaultDocument document = VaultTestDocuments::sample();
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, kdfRounds, systemRandom());
    // The same nonce for both: the envelopes must then agree byte for byte.
    FakeRandomSource forDocument({7, 1, 9});
    FakeRandomSource forText({7, 1, 9});
    const Bytes sealed = VaultCryptoEngine::encrypt(document, *key, forDocument);
    const VornSecureBuffer text = VaultDocument::encode(document);
    EXPECT_EQ(sealed, VaultCryptoEngine::encryptRaw(text.bytes(), *key, forText));

    // What the writer throws reaches the caller, and nothing is sealed.
    EXPECT_THROW(static_cast<void>(VaultCryptoEngine::encryptWritten(
                     4, [](std::span<std::uint8_t>) { throw std::runtime_error("writer failed"); }, *key, systemRandom())),
                 std::runtime_error);
    key->zeroize();
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::encrypt(document, *key, systemRandom())); }),
              VaultCryptoError::sessionKeyZeroized());
}

// A vault read with padding opens with the session's key where it lies, as the open with a password does; every
// way it cannot open leaves nothing of it in the buffer, and the key is untouched.
TEST(VaultCryptoEngineTest, AnEnvelopeReadWithPaddingOpensWithTheSessionsKeyWhereItLies)
{
    const VaultDocument document = VaultTestDocuments::sample();
    const auto key = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, kdfRounds, systemRandom());
    const auto otherKey = VaultCryptoEngine::deriveSessionKey(password, std::nullopt, kdfRounds, systemRandom());
    // Made with the first key's password, salt and rounds, this key would open the envelope had it
    // not been cleared, so its case tests the refusal and not a mismatch.
    const auto clearedKey = VaultCryptoEngine::deriveSessionKey(password, key->salt(), kdfRounds);
    clearedKey->zeroize();
    const Bytes sealed = VaultCryptoEngine::encrypt(document, *key, systemRandom());
    Bytes altered = sealed;
    altered.back() ^= 0x01;
    // Sealed with the right key, so it authenticates and fails later, when the plaintext is read
    // as a document.
    const Bytes notADocument = VaultCryptoEngine::encryptRaw(bytesOf("not json"), *key, systemRandom());
    // Copies an envelope into a buffer readPadding bytes longer and passes the true length beside
    // it, so the padding is not taken for envelope bytes. Opening works on this buffer and empties
    // it, hence a new copy for each case.
    const auto read = [](const Bytes& envelope) {
        VornSecureBuffer storage(envelope.size() + VaultCryptoEngine::readPadding);
        std::copy(envelope.begin(), envelope.end(), storage.mutableBytes().begin());
        return VornPaddedSecureBytes(std::move(storage), envelope.size());
    };

    VornPaddedSecureBytes opened = read(sealed);
    EXPECT_EQ(VaultCryptoEngine::decryptInPlaceWithKey(opened, *key, systemClock(), systemRandom()), document);
    EXPECT_EQ(opened.size(), 0u) << "no plaintext left in the buffer";

    struct Case {
        const char* name;
        const Bytes& envelope;
        const VaultSessionKey& key;
        VaultCryptoError expected;
    };
    const std::vector<Case> cases = {
        {"another key", sealed, *otherKey, VaultCryptoError::authenticationFailed()},
        {"an altered tag", altered, *key, VaultCryptoError::authenticationFailed()},
        {"a cleared key", sealed, *clearedKey, VaultCryptoError::sessionKeyZeroized()},
        {"no document inside", notADocument, *key, VaultCryptoError::corruptedPayload()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornPaddedSecureBytes envelope = read(c.envelope);
        EXPECT_EQ(captureCryptoError([&] {
                      static_cast<void>(VaultCryptoEngine::decryptInPlaceWithKey(envelope, c.key, systemClock(),
                                                                                 systemRandom()));
                  }),
                  c.expected);
        EXPECT_EQ(envelope.size(), 0u) << "nothing of it left in the buffer";
    }
    EXPECT_FALSE(key->isZeroized());
    EXPECT_EQ(VaultCryptoEngine::decryptWithKey(sealed, *key, systemClock(), systemRandom()), document);
}

TEST(VaultCryptoEngineTest, UndecodableDocumentIsCorruptedPayload)
{
    // All three authenticate, so the failure comes from decoding: the first is not JSON, the
    // second lacks the members of a document, and the third is not an object.
    for (const std::string_view plaintext : {"not json", "{}", "[1,2]"}) {
        SCOPED_TRACE(plaintext);
        const Bytes envelope = VaultCryptoEngine::encryptRaw(bytesOf(plaintext), password, kdfRounds, systemRandom());
        EXPECT_EQ(captureCryptoError([&] { static_cast<void>(VaultCryptoEngine::decrypt(envelope, password, systemClock(), systemRandom())); }),
                  VaultCryptoError::corruptedPayload());
    }
}

TEST(VaultCryptoEngineTest, DescriptionsCarryDecimalPayloads)
{
    // Numbers are written without digit grouping in both languages, and a negative code keeps its
    // sign.
    EXPECT_EQ(VaultCryptoError::invalidKDFRounds(5'000'001).description(VornLanguage::en),
              "Invalid PBKDF2 round count: 5000001.");
    EXPECT_EQ(VaultCryptoError::invalidKDFRounds(9999).description(VornLanguage::tr), "Geçersiz PBKDF2 tur sayısı: 9999.");
    EXPECT_EQ(VaultCryptoError::unsupportedFormatVersion(2).description(VornLanguage::en),
              "Unsupported vault format version (2).");
    EXPECT_EQ(VaultCryptoError::keyDerivationFailed(-4).description(VornLanguage::en), "Key derivation failed (code -4).");
    EXPECT_EQ(VaultCryptoError::authenticationFailed().description(VornLanguage::en),
              "Incorrect master password or vault integrity check failed.");
    // what() returns a char pointer, so EXPECT_STREQ is needed to compare the text; EXPECT_EQ
    // would compare addresses.
    EXPECT_STREQ(VaultCryptoError::corruptedPayload().what(), "Vault file is truncated or corrupted.");
}
