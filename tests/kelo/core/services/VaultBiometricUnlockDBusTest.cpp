#include "kelo/core/services/VaultBiometricUnlock.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "FakePresenceCheck.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/keychain/VornSecretServiceKeychain.h"

// Runs inside a private D-Bus session with a freshly unlocked gnome-keyring: the item goes through the real
// Secret Service, only the fingerprint check is a stand-in that says verified.
namespace {

class VaultBiometricUnlockDBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "needs the D-Bus test wrapper";
        m_unlock.removeBiometricMasterPassword(m_vault);
    }
    void TearDown() override { m_unlock.removeBiometricMasterPassword(m_vault); }

    [[nodiscard]] static std::string secretToolSearch(const std::string& account)
    {
        const std::string command = "secret-tool search --all service com.zarquelon.vornkelo.biometric account " +
                                    account + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string output;
        if (pipe == nullptr) {
            return output;
        }
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
        return output;
    }

    FakePresenceCheck m_presence;
    VaultBiometricUnlock m_unlock{VornSecretServiceKeychain::shared(), m_presence};
    std::filesystem::path m_vault = "/srv/vornkelo-dbus-test/work.vornvault";
};

TEST_F(VaultBiometricUnlockDBusTest, SavesReadsOverwritesAndDeletesTheItem)
{
    EXPECT_FALSE(m_unlock.hasBiometricCredentialNonBlocking(m_vault));

    m_unlock.storeBiometricMasterPassword("first pässword", m_vault);
    EXPECT_TRUE(m_unlock.hasBiometricCredentialNonBlocking(m_vault));
    EXPECT_EQ(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock Work").view(), "first pässword");

    m_unlock.storeBiometricMasterPassword("second password", m_vault);
    EXPECT_EQ(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock Work").view(), "second password");

    m_unlock.removeBiometricMasterPassword(m_vault);
    EXPECT_FALSE(m_unlock.hasBiometricCredentialNonBlocking(m_vault));
    try {
        static_cast<void>(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock Work"));
        FAIL() << "expected biometricNotEnrolledForVault";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::biometricNotEnrolledForVault);
    }
    EXPECT_EQ(m_presence.reasons.size(), 2u) << "no prompt without an item";
}

TEST_F(VaultBiometricUnlockDBusTest, OverwriteKeepsOneItemWhosePasswordIsOnlyInTheSecret)
{
    m_unlock.storeBiometricMasterPassword("hunter2-first", m_vault);
    m_unlock.storeBiometricMasterPassword("hunter2-second", m_vault);
    const std::string output = secretToolSearch(VaultBiometricUnlock::biometricAccountKey(m_vault));
    std::size_t items = 0;
    for (std::size_t at = 0; (at = output.find("secret = ", at)) != std::string::npos; ++at) {
        ++items;
    }
    EXPECT_EQ(items, 1u) << output;
    EXPECT_EQ(output.find("hunter2-first"), std::string::npos) << output;
    std::size_t mentions = 0;
    for (std::size_t at = 0; (at = output.find("hunter2-second", at)) != std::string::npos; ++at) {
        ++mentions;
    }
    EXPECT_EQ(mentions, 1u) << "only the secret line may hold the password:\n" << output;
    EXPECT_EQ(output.find("/srv/vornkelo-dbus-test"), std::string::npos) << "the item names no path:\n" << output;
}

TEST_F(VaultBiometricUnlockDBusTest, DeclinedCheckLeavesTheItemUnread)
{
    m_unlock.storeBiometricMasterPassword("secret", m_vault);
    m_presence.verifyAnswer = {VornPresenceCheck::Outcome::declined, {}};
    try {
        static_cast<void>(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock Work"));
        FAIL() << "expected biometricFailed";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::biometricFailed);
    }
    EXPECT_TRUE(m_unlock.hasBiometricCredentialNonBlocking(m_vault));
}

} // namespace
