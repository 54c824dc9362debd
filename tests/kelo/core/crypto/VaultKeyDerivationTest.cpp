// PBKDF2-HMAC-SHA256 on precomputed HMAC states against OpenSSL's own function, over inputs chosen to cross every boundary of the
// HMAC key (empty, one block, longer than a block and hashed) and of the output (part of a block, several).
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelo/core/crypto/VaultCryptoEngine.h"

namespace {

std::vector<std::uint8_t> toVector(const VornSecureBuffer& buffer)
{
    return {buffer.bytes().begin(), buffer.bytes().end()};
}

} // namespace

TEST(VaultKeyDerivationTest, MatchesOpenSSLOverRandomPasswordsSaltsAndRounds)
{
    std::mt19937 generator(20261214);
    const auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(generator); };
    const std::size_t passwordLengths[] = {0, 1, 31, 32, 55, 63, 64, 65, 100, 128, 200};
    for (int trial = 0; trial < 120; ++trial) {
        std::string password(trial < 11 ? passwordLengths[trial] : below(150), '\0');
        for (char& c : password) {
            c = static_cast<char>(below(256));
        }
        std::vector<std::uint8_t> salt(below(90));
        for (std::uint8_t& b : salt) {
            b = static_cast<std::uint8_t>(below(256));
        }
        const auto rounds = static_cast<std::uint32_t>(1 + below(trial % 10 == 0 ? 3000 : 40));
        const std::size_t outputSize = 1 + below(100);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ": password " << password.size() << " bytes, salt "
                                        << salt.size() << ", rounds " << rounds << ", output " << outputSize);
        EXPECT_EQ(toVector(VaultCryptoEngine::detail::deriveKeyPrecomputed(password, salt, rounds, outputSize)),
                  toVector(VaultCryptoEngine::detail::deriveKey(password, salt, rounds, outputSize)));
    }
}

TEST(VaultKeyDerivationTest, RefusesWhatTheReferenceCannotTake)
{
    const std::vector<std::uint8_t> salt(32, 1);
    for (const std::uint32_t rounds : {0u, 0x80000000u}) {
        SCOPED_TRACE(rounds);
        EXPECT_THROW((void)VaultCryptoEngine::detail::deriveKeyPrecomputed("pw", salt, rounds), VaultCryptoError);
        EXPECT_THROW((void)VaultCryptoEngine::detail::deriveKey("pw", salt, rounds), VaultCryptoError);
    }
}
