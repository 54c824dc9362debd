#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultHeader.h"

namespace {

std::vector<std::uint8_t> sampleEnvelope(std::size_t size = VaultHeader::minimumEnvelopeSize)
{
    VaultEnvelopeHeader header;
    header.kdfRounds = 123'456;
    for (std::size_t i = 0; i < header.salt.size(); ++i) {
        header.salt[i] = static_cast<std::uint8_t>(i + 1);
    }
    for (std::size_t i = 0; i < header.nonce.size(); ++i) {
        header.nonce[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    const auto bytes = VaultHeader::encode(header);
    std::vector<std::uint8_t> envelope(bytes.begin(), bytes.end());
    envelope.resize(size, 0xEE);
    return envelope;
}

} // namespace

TEST(VaultHeaderTest, DecodeThenEncodeGivesTheSameBytes)
{
    const std::vector<std::uint8_t> envelope = sampleEnvelope(100);
    const VaultEnvelopeHeader header = VaultHeader::decode(envelope);
    EXPECT_EQ(header.magic, "VKV1");
    EXPECT_EQ(header.version, 1);
    EXPECT_EQ(header.kdfRounds, 123'456u);
    EXPECT_EQ(header.salt[0], 1);
    EXPECT_EQ(header.nonce[11], 0xAB);
    const auto encoded = VaultHeader::encode(header);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), envelope.begin()));
}

TEST(VaultHeaderTest, ReadsASliceOfALargerBuffer)
{
    std::vector<std::uint8_t> buffer(7, 0x55);
    const std::vector<std::uint8_t> envelope = sampleEnvelope();
    buffer.insert(buffer.end(), envelope.begin(), envelope.end());
    EXPECT_EQ(VaultHeader::decode(std::span(buffer).subspan(7)), VaultHeader::decode(envelope));
}

TEST(VaultHeaderTest, ChecksLengthBeforeMagicBeforeVersionBeforeRounds)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        VaultCryptoError expected;
    };
    std::vector<std::uint8_t> everythingWrong = sampleEnvelope(68);
    everythingWrong[0] = 'X';
    everythingWrong[4] = 9;
    std::vector<std::uint8_t> magicVersionRounds = sampleEnvelope();
    magicVersionRounds[0] = 'X';
    magicVersionRounds[4] = 9;
    magicVersionRounds[5] = 0xFF;
    std::vector<std::uint8_t> versionRounds = sampleEnvelope();
    versionRounds[4] = 9;
    versionRounds[5] = 0xFF;
    const std::vector<Case> cases = {
        {"empty", {}, VaultCryptoError::corruptedPayload()},
        {"one short of the smallest envelope", everythingWrong, VaultCryptoError::corruptedPayload()},
        {"magic before version", magicVersionRounds, VaultCryptoError::invalidMagicHeader()},
        {"version before rounds", versionRounds, VaultCryptoError::unsupportedFormatVersion(9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            static_cast<void>(VaultHeader::decode(c.bytes));
            ADD_FAILURE() << "decoded";
        } catch (const VaultCryptoError& error) {
            EXPECT_EQ(error, c.expected);
        }
    }
    EXPECT_NO_THROW(static_cast<void>(VaultHeader::decode(sampleEnvelope(69))));
}
