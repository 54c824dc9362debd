/*
 * Tests a codec that turns random bytes into a checksummed key a person can type, reads typed
 * variants back to one canonical text, and uses that text as the password of an envelope around
 * the master password. Keys come from the system's random source, or from a fixed byte pattern
 * where the outcome must be predictable. validate and normalize have to agree on each input.
 * Wrapping shares the envelope format and errors of VaultCryptoEngine, so the tests open and build
 * keyslots with that engine too.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaptureVaultCryptoError.h"
#include "FakeRandomSource.h"
#include "SystemSources.h"
#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "vornkit/security/VornHash.h"

namespace {

constexpr std::uint32_t testRounds = VaultCryptoEngine::minimumKDFRounds;

// Leaves the 32 characters that carry data. The argument must already be canonical: substr(5)
// throws on text shorter than five characters, and a key without its prefix would lose data.
std::string keyCharacters(const std::string& canonical)
{
    std::string raw;
    for (const char c : canonical.substr(5)) {
        if (c != '-') {
            raw += c;
        }
    }
    return raw;
}

// A valid key whose characters include every letter that has a look-alike, found by trying fixed seeds.
std::string keyContaining(char wanted)
{
    // An eight-bit seed is below 256 whatever it holds, so a bound of 256 would loop forever. The
    // second byte wraps as well: seed 36 gives 255, seed 37 gives 262 - 256 = 6.
    for (std::uint8_t seed = 0; seed < 255; ++seed) {
        FakeRandomSource random({seed, static_cast<std::uint8_t>(seed * 7 + 3), 0x5A});
        const std::string key = std::string(RecoveryKeyCodec::generate(random).view());
        if (keyCharacters(key).find(wanted) != std::string::npos) {
            return key;
        }
    }
    ADD_FAILURE() << "no key with " << wanted;
    return {};
}

} // namespace

TEST(RecoveryKeyCodecTest, GeneratedKeyHasTheCanonicalShapeAndChecksum)
{
    const std::string key = std::string(RecoveryKeyCodec::generate(systemRandom()).view());
    // Five prefix characters, 32 data characters and 7 dashes between the groups make 44. ASSERT
    // stops here on a wrong size because the loop below reads up to key[39].
    ASSERT_EQ(key.size(), 44u);
    EXPECT_TRUE(key.starts_with("VORN-"));
    for (std::size_t group = 0; group < 8; ++group) {
        EXPECT_EQ(key[4 + group * 5], '-');
    }
    for (const char c : keyCharacters(key)) {
        EXPECT_NE(RecoveryKeyCodec::alphabet.find(c), std::string_view::npos) << c;
    }
    EXPECT_TRUE(RecoveryKeyCodec::validate(key));
    EXPECT_EQ(RecoveryKeyCodec::normalize(key), key);
    EXPECT_NE(std::string(RecoveryKeyCodec::generate(systemRandom()).view()), key);
}

TEST(RecoveryKeyCodecTest, KeyTextEncodesRandomBytesAndTheirDigestPrefix)
{
    FakeRandomSource random({0x00, 0xFF, 0x10});
    const std::string key = std::string(RecoveryKeyCodec::generate(random).view());
    std::vector<std::uint8_t> payload;
    // The fake source repeats its three bytes, so the 18 random bytes of the key are 00 FF 10 six
    // times over.
    for (std::size_t i = 0; i < 18; ++i) {
        payload.push_back(std::vector<std::uint8_t>{0x00, 0xFF, 0x10}[i % 3]);
    }
    // The digest covers the 18 random bytes alone, so it is taken before its own two bytes are
    // appended. Together they make 20 bytes, 160 bits, exactly 32 characters of five bits.
    const auto digest = VornHash::sha256(payload);
    payload.push_back(digest[0]);
    payload.push_back(digest[1]);
    EXPECT_EQ(keyCharacters(key), RecoveryKeyCodec::detail::encodeCrockfordBase32(payload));
}

TEST(RecoveryKeyCodecTest, Base32ReadsBitsMostSignificantFirstAndPadsTheLastRun)
{
    EXPECT_EQ(RecoveryKeyCodec::detail::encodeCrockfordBase32(std::vector<std::uint8_t>{}), "");
    // 0xFF splits into 11111 and 111; the short run is filled with zero bits to 11100, so the
    // values are 31 and 28, Z and W.
    EXPECT_EQ(RecoveryKeyCodec::detail::encodeCrockfordBase32(std::vector<std::uint8_t>{0xFF}), "ZW");
    // The bits 00000000 01000100 regroup as 00000 00001 00010 0, and the last run is padded to
    // 00000. Leading zeros are kept, unlike in a number.
    EXPECT_EQ(RecoveryKeyCodec::detail::encodeCrockfordBase32(std::vector<std::uint8_t>{0x00, 0x44}), "0120");
    EXPECT_EQ(RecoveryKeyCodec::detail::encodeCrockfordBase32(std::vector<std::uint8_t>(10, 0xFF)).size(), 16u);
    EXPECT_EQ(RecoveryKeyCodec::detail::encodeCrockfordBase32(std::vector<std::uint8_t>(20, 0x00)),
              std::string(32, '0'));
}

TEST(RecoveryKeyCodecTest, TypedFormsNormaliseToTheCanonicalText)
{
    const std::string key = std::string(RecoveryKeyCodec::generate(systemRandom()).view());
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string spaced = key;
    std::replace(spaced.begin(), spaced.end(), '-', ' ');
    const std::string raw = keyCharacters(key);
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"lower case", lower},
        {"spaces instead of dashes", spaced},
        {"no prefix", key.substr(5)},
        {"prefix without dashes", "VORN" + raw},
        {"bare characters", raw},
        {"surrounding spaces", "  " + key + " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RecoveryKeyCodec::validate(c.text));
        EXPECT_EQ(RecoveryKeyCodec::normalize(c.text), key);
    }
}

TEST(RecoveryKeyCodecTest, LookAlikeLettersReadAsDigits)
{
    // The key must hold a 0, or the replacement would change nothing and the letter O would go
    // untested.
    const std::string withZero = keyContaining('0');
    std::string typed = withZero;
    std::replace(typed.begin() + 5, typed.end(), '0', 'O');
    EXPECT_EQ(RecoveryKeyCodec::normalize(typed), withZero);

    const std::string withOne = keyContaining('1');
    std::string typedI = withOne;
    std::string typedL = withOne;
    std::replace(typedI.begin() + 5, typedI.end(), '1', 'I');
    std::replace(typedL.begin() + 5, typedL.end(), '1', 'l');
    EXPECT_EQ(RecoveryKeyCodec::normalize(typedI), withOne);
    EXPECT_EQ(RecoveryKeyCodec::normalize(typedL), withOne);
}

TEST(RecoveryKeyCodecTest, RejectsMalformedKeys)
{
    const std::string key = std::string(RecoveryKeyCodec::generate(systemRandom()).view());
    const std::string raw = keyCharacters(key);
    std::string withU = key;
    withU[5] = 'U';
    std::string withTab = key;
    // Position 9 holds a dash, where a space would be accepted; a tab in the same place is not.
    withTab[9] = '\t';
    std::string altered = key;
    // Both new characters differ from the old ones and belong to the alphabet, so the key keeps
    // its shape and the checksum has to catch the change.
    altered[5] = altered[5] == 'A' ? 'B' : 'A';
    altered[6] = altered[6] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string text;
    };
    // The line break is inserted after the third group's dash, adding a character. 31 and 33 lie
    // on either side of the right length, and the non-ASCII case puts two UTF-8 bytes where one
    // letter stood.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"a U", withU},
        {"a tab", withTab},
        {"a line break", key.substr(0, 20) + "\n" + key.substr(20)},
        {"31 characters", raw.substr(1)},
        {"33 characters", raw + "0"},
        {"prefix twice", "VORN-VORN-" + raw},
        {"checksum mismatch", altered},
        {"non-ASCII letter", key.substr(0, 5) + "\xC3\x84" + key.substr(6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(RecoveryKeyCodec::validate(c.text));
        EXPECT_EQ(RecoveryKeyCodec::normalize(c.text), std::nullopt);
    }
}

TEST(RecoveryKeyCodecTest, UnwrapsTheMasterPasswordWithAnyTypedFormOfTheKey)
{
    const std::string key = std::string(RecoveryKeyCodec::generate(systemRandom()).view());
    const std::string master = "Ünïcødé ✓ pässwörd";
    const std::vector<std::uint8_t> keyslot = RecoveryKeyCodec::wrapMasterPassword(master, key, testRounds, systemRandom());
    EXPECT_EQ(VaultCryptoEngine::inspectHeader(keyslot).kdfRounds, testRounds);
    EXPECT_EQ(RecoveryKeyCodec::unwrapMasterPassword(keyslot, key).view(), master);
    // Lower case and without its prefix, this text is not the one the keyslot was made with; it
    // opens because unwrapping normalizes it first.
    std::string lower = key.substr(5);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(RecoveryKeyCodec::unwrapMasterPassword(keyslot, lower).view(), master);

    // The envelope's key is derived from the canonical text, dashes and prefix included.
    EXPECT_EQ(VaultCryptoEngine::decryptRaw(keyslot, key).view(), master);

    const std::vector<std::uint8_t> again = RecoveryKeyCodec::wrapMasterPassword(master, key, testRounds, systemRandom());
    EXPECT_NE(again, keyslot);
}

TEST(RecoveryKeyCodecTest, WrappingAndUnwrappingReportTheirFaults)
{
    const std::string key = std::string(RecoveryKeyCodec::generate(systemRandom()).view());
    // Both arguments are bad here and the key's error wins, so the key is checked before the
    // master password.
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(RecoveryKeyCodec::wrapMasterPassword("", "VORN-bad", testRounds, systemRandom())); }),
              VaultCryptoError::invalidRecoveryKey());
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(RecoveryKeyCodec::wrapMasterPassword("", key, testRounds, systemRandom())); }),
              VaultCryptoError::emptyMasterPassword());
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(RecoveryKeyCodec::wrapMasterPassword("pw", key, 5'000'001, systemRandom())); }),
              VaultCryptoError::invalidKDFRounds(5'000'001));

    const std::vector<std::uint8_t> keyslot = RecoveryKeyCodec::wrapMasterPassword("pw", key, testRounds, systemRandom());
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(RecoveryKeyCodec::unwrapMasterPassword(keyslot, "nonsense")); }),
              VaultCryptoError::invalidRecoveryKey());
    // A well-formed but different key passes the checksum and fails when the envelope is opened,
    // so the error tells a mistyped key from a wrong one.
    EXPECT_EQ(captureCryptoError([&] {
                  static_cast<void>(RecoveryKeyCodec::unwrapMasterPassword(keyslot, std::string(RecoveryKeyCodec::generate(systemRandom()).view())));
              }),
              VaultCryptoError::authenticationFailed());
    // Twenty bytes are too few for an envelope, and the length is judged before the magic;
    // otherwise these x bytes would give invalidMagicHeader, as the full-length keyslot below
    // does.
    EXPECT_EQ(captureCryptoError([&] {
                  static_cast<void>(RecoveryKeyCodec::unwrapMasterPassword(std::vector<std::uint8_t>(20, 'x'), key));
              }),
              VaultCryptoError::corruptedPayload());
    std::vector<std::uint8_t> foreign = keyslot;
    foreign[0] = 'X';
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(RecoveryKeyCodec::unwrapMasterPassword(foreign, key)); }),
              VaultCryptoError::invalidMagicHeader());

    // A keyslot whose content is empty or not UTF-8 is damaged, even when it authenticates.
    const std::vector<std::uint8_t> empty = VaultCryptoEngine::encryptRaw({}, key, testRounds, systemRandom());
    // This envelope was sealed by the engine directly, as wrapMasterPassword refuses an empty
    // password.
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(RecoveryKeyCodec::unwrapMasterPassword(empty, key)); }),
              VaultCryptoError::corruptedPayload());
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, which would lie
    // between 0x80 and 0xBF.
    const std::vector<std::uint8_t> invalidText = {0xC3, 0x28};
    const std::vector<std::uint8_t> binary = VaultCryptoEngine::encryptRaw(invalidText, key, testRounds, systemRandom());
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(RecoveryKeyCodec::unwrapMasterPassword(binary, key)); }),
              VaultCryptoError::corruptedPayload());
}

TEST(RecoveryKeyCodecTest, BackupChecksumIsFourGroupsOfTheDigestPrefix)
{
    const std::string abc = "abc";
    // The digest of abc starts ba 78 16, whose bits 10111 01001 11100 00001 are 23, 9, 28 and 1:
    // Q, 9, W, 1.
    EXPECT_EQ(RecoveryKeyCodec::backupChecksum(std::vector<std::uint8_t>(abc.begin(), abc.end())), "Q9W1-DFWF-077Y-MGA1");
    const std::string empty = RecoveryKeyCodec::backupChecksum(std::vector<std::uint8_t>{});
    EXPECT_EQ(empty.size(), 19u);
    // SHA-256 of nothing begins e3b0c442 98fc1c14 9afb: its first ten bytes in Base32.
    const std::vector<std::uint8_t> digestPrefix = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb};
    const std::string characters = RecoveryKeyCodec::detail::encodeCrockfordBase32(digestPrefix);
    EXPECT_EQ(empty, characters.substr(0, 4) + "-" + characters.substr(4, 4) + "-" + characters.substr(8, 4) + "-" +
                         characters.substr(12, 4));
}

namespace {
// Stands outside the test because the observer lambda captures nothing and so cannot reach an
// ordinary local variable.
std::vector<std::uint8_t> g_freedKeyBytes;
} // namespace

TEST(RecoveryKeyCodecWipeTest, AGeneratedKeyAndItsKeyslotKeyLeaveOnlyZerosWhenFreed)
{
    g_freedKeyBytes.clear();
    VornSecureWipeTesting::setReleaseObserver(
        [](const std::uint8_t* data, std::size_t size) { g_freedKeyBytes.insert(g_freedKeyBytes.end(), data, data + size); });
    {
        // The block destroys the key while the observer is still set; at the end of the test its
        // release would go unseen.
        const VornSecureBuffer key = RecoveryKeyCodec::generate(systemRandom());
        const std::vector<std::uint8_t> keyslot =
            RecoveryKeyCodec::wrapMasterPassword("pässword", key.view(), VaultCryptoEngine::minimumKDFRounds,
                                                 systemRandom());
        EXPECT_EQ(RecoveryKeyCodec::unwrapMasterPassword(keyslot, key.view()), std::string_view("pässword"));
    }
    VornSecureWipeTesting::setReleaseObserver(nullptr);
    // all_of is true for an empty range, so without the size check the test would pass if nothing
    // had been reported.
    EXPECT_GE(g_freedKeyBytes.size(), RecoveryKeyCodec::canonicalLength);
    EXPECT_TRUE(std::all_of(g_freedKeyBytes.begin(), g_freedKeyBytes.end(), [](std::uint8_t b) { return b == 0; }));
}
