/*
 * Checks where a vault's recovery keyslot file is placed, how it is written and which error an
 * unusable one gives. The fixture's SetUp only builds the store and the paths, so a test that
 * needs a vault or keyslot on disk calls createVault first. The password sealed by a save is then
 * read back with the recovery key, or the read fails with the error the test expects.
 */
#include "SystemSources.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"

#include <gtest/gtest.h>

#include "VaultRecoveryTestSupport.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "kelo/core/services/VaultStoreError.h"

namespace {

namespace fs = std::filesystem;
using VaultRecoveryKeyslotTest = VaultRecoveryFixture;

TEST(VaultRecoveryKeyslotURLTest, ReplacesTheVaultExtensionOrAppendsOne)
{
    struct Case {
        const char* vault;
        const char* keyslot;
    };
    // The extension is matched in any case and the stem keeps its own. Only a vault extension at
    // the end is replaced: vault.dat keeps .dat and gets the new extension after it.
    for (const Case& c : {Case{"/v/work.vornvault", "/v/work.vornrecovery"},
                          Case{"/v/Work.VORNVAULT", "/v/Work.vornrecovery"},
                          Case{"/v/Team.Vault.vornvault", "/v/Team.Vault.vornrecovery"},
                          Case{"/v/vault.dat", "/v/vault.dat.vornrecovery"},
                          Case{"/v/myvault", "/v/myvault.vornrecovery"}}) {
        SCOPED_TRACE(c.vault);
        EXPECT_EQ(VaultRecoveryKeyslot::recoveryKeyslotURL(fs::path(c.vault)), fs::path(c.keyslot));
    }
    EXPECT_EQ(VaultPendingRecoveryKey::pendingURL("/v/work.vornvault"), fs::path("/v/.work.vornrecovery.pending"));
}

TEST_F(VaultRecoveryKeyslotTest, NoVaultMeansTheDefaultVaultsKeyslot)
{
    const VaultRecoveryKeyslot keyslots(*m_store);
    EXPECT_EQ(keyslots.recoveryKeyslotURL(), m_base / "default.vornrecovery");
}

TEST_F(VaultRecoveryKeyslotTest, SavedKeyslotIsPrivateAndYieldsThePasswordForAnyFormOfTheKey)
{
    const VaultRecoveryKeyslot keyslots(*m_store);
    EXPECT_FALSE(keyslots.hasRecoveryKeyslot(m_vault));
    // Copied into a string, since the view must not outlive the buffer it points into.
    const std::string key = std::string(RecoveryKeyCodec::generate(systemRandom()).view());
    const fs::path written = keyslots.saveRecoveryKeyslot(oldPassword, key, m_vault);

    EXPECT_EQ(written, keyslotPath());
    EXPECT_TRUE(keyslots.hasRecoveryKeyslot(m_vault));
    EXPECT_EQ(VornTestFiles::modeOf(written), 0600u);
    EXPECT_EQ(VornTestFiles::modeOf(m_base), 0700u);
    // The key as a user might type it: without its first five characters, in lower case, with
    // spaces for dashes.
    std::string typed = key.substr(5);
    for (char& c : typed) {
        // The cast to unsigned char matters: tolower is undefined for negative char values.
        c = c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(keyslots.unwrapMasterPasswordFromRecoveryKeyslot(typed, m_vault).view(), oldPassword);
}

TEST_F(VaultRecoveryKeyslotTest, WrongOrMalformedKeyIsAnInvalidRecoveryKey)
{
    createVault();
    const VaultRecoveryKeyslot keyslots(*m_store);
    // The first key is well formed but not the one createVault sealed with; the second is
    // malformed. Callers get one error for both.
    for (const std::string& key : {std::string(RecoveryKeyCodec::generate(systemRandom()).view()),
                                   std::string("VORN-NOT-A-KEY")}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(caseThrownBy<VaultCryptoError>(
                      [&] { static_cast<void>(keyslots.unwrapMasterPasswordFromRecoveryKeyslot(key, m_vault)); }),
                  VaultCryptoError::Case::invalidRecoveryKey);
    }
}

TEST_F(VaultRecoveryKeyslotTest, DamagedKeyslotKeepsTheEnvelopesError)
{
    createVault();
    // The right key is used below, so the failure can come only from the file's bytes.
    VornTestFiles::writeText(keyslotPath(), std::string(200, 'x'));
    EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                  static_cast<void>(VaultRecoveryKeyslot(*m_store).unwrapMasterPasswordFromRecoveryKeyslot(
                      m_oldRecoveryKey, m_vault));
              }),
              VaultCryptoError::Case::invalidMagicHeader);
}

TEST_F(VaultRecoveryKeyslotTest, MissingKeyslotNamesTheVaultFile)
{
    createVault(false);
    // Caught by hand, not with caseThrownBy, because the message is checked as well as the case.
    try {
        static_cast<void>(
            VaultRecoveryKeyslot(*m_store).unwrapMasterPasswordFromRecoveryKeyslot(std::string(RecoveryKeyCodec::generate(systemRandom()).view()), m_vault));
        FAIL() << "expected recoveryKeyslotNotFound";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::recoveryKeyslotNotFound);
        EXPECT_EQ(error.description(VornLanguage::en), "No recovery keyslot (.vornrecovery) exists for work.vornvault.");
    }
}

} // namespace
