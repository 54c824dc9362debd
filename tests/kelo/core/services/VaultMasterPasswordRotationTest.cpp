#include "SystemSources.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "VaultRecoveryTestSupport.h"
#include "kelo/core/services/VaultPersistenceCoordinator.h"
#include "kelo/core/services/VaultStoreError.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class VaultMasterPasswordRotationTest : public VaultRecoveryFixture {
protected:
    void enrolBiometric(std::string_view password) { m_biometric.storeBiometricMasterPassword(password, m_vault); }
    [[nodiscard]] std::optional<std::string> biometricItem() const
    {
        const std::optional<VornSecureBuffer> item = const_cast<VornMemoryKeychain&>(m_keychain)
            .load(VaultBiometricUnlock::keychainService, VaultBiometricUnlock::biometricAccountKey(m_vault));
        return item.has_value() ? std::optional<std::string>(item->view()) : std::nullopt;
    }
};

// --- rotation ---

TEST_F(VaultMasterPasswordRotationTest, RotationWithNewRecoveryKeyMovesEverySecretToTheNewPassword)
{
    createVault();
    const VaultDocument before = m_store->loadVault(m_vault, oldPassword);
    m_clock.advance(std::chrono::hours(2));

    const VaultMasterPasswordRotation::ResealedVault rotated =
        rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, true);

    EXPECT_FALSE(vaultOpensWith(oldPassword));
    EXPECT_TRUE(vaultOpensWith(newPassword));
    ASSERT_TRUE(rotated.newRecoveryKey.has_value());
    EXPECT_TRUE(RecoveryKeyCodec::validate(rotated.newRecoveryKey->view()));
    EXPECT_EQ(keyslotPassword(rotated.newRecoveryKey->view()), std::string(newPassword));
    EXPECT_EQ(keyslotPassword(m_oldRecoveryKey), std::nullopt);

    EXPECT_GT(rotated.document.updatedAt, before.updatedAt);
    EXPECT_EQ(rotated.document, m_store->loadVault(m_vault, newPassword));
    EXPECT_FALSE(rotated.sessionKey->isZeroized());
    const Bytes resaved = m_store->saveVault(rotated.document, *rotated.sessionKey, m_vault);
    EXPECT_TRUE(vaultOpensWith(newPassword)) << "the returned key seals under the new password";

    const std::vector<fs::path> backups = m_store->listBackups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NO_THROW(static_cast<void>(m_store->loadVault(backups.front(), oldPassword)));
    EXPECT_EQ(VornTestFiles::modeOf(keyslotPath()), 0600u);
    EXPECT_EQ(VornTestFiles::modeOf(m_vault), 0600u);

    // Until the user confirms the new key, only the companion stays beside the vault; it gives the new key back
    // to the new vault key alone, and only the right key confirms it away.
    EXPECT_EQ(hiddenFilesBesideVault(), std::vector<std::string>{previousKeyslotPath().filename().string()});
    EXPECT_EQ(VornTestFiles::modeOf(previousKeyslotPath()), 0600u);
    const VaultRecoveryKeyslot keyslots(*m_store);
    const std::optional<VornSecureBuffer> pending = keyslots.pendingRecoveryKey(m_vault, *rotated.sessionKey);
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->view(), rotated.newRecoveryKey->view());
    const auto otherKey = VaultCryptoEngine::deriveSessionKey(newPassword, std::nullopt, testRounds, systemRandom());
    EXPECT_FALSE(keyslots.pendingRecoveryKey(m_vault, *otherKey).has_value());
    EXPECT_FALSE(keyslots.confirmRecoveryKey(m_vault, *rotated.sessionKey, m_oldRecoveryKey));
    EXPECT_TRUE(fs::exists(previousKeyslotPath()));
    EXPECT_TRUE(keyslots.confirmRecoveryKey(m_vault, *rotated.sessionKey, rotated.newRecoveryKey->view()));
    EXPECT_TRUE(hiddenFilesBesideVault().empty()) << "no temporary or kept keyslot remains";
}

TEST_F(VaultMasterPasswordRotationTest, UntilTheNewKeyIsConfirmedTheKeyTheUserHeldStillResetsTheVault)
{
    createVault();
    const auto first = rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false);
    // A second rotation before the first key was confirmed: the first one's key leads on through the bridges.
    const auto second = rotation().rotateMasterPasswordAndRecoveryKey(m_vault, newPassword, "third", false);
    EXPECT_TRUE(vaultOpensWith("third"));
    EXPECT_EQ(VaultRecoveryKeyslot::decodeKeptKeyslot(VornTestFiles::readBytes(previousKeyslotPath())).bridges.size(),
              1u);

    for (const std::string& key : {std::string(first.newRecoveryKey->view()), std::string(second.newRecoveryKey->view())}) {
        SCOPED_TRACE(key);
        const fs::path copy = m_vault.parent_path() / "copy";
        fs::remove_all(copy);
        fs::create_directories(copy);
        for (const fs::path& file : {m_vault, keyslotPath(), previousKeyslotPath()}) {
            fs::copy_file(file, copy / file.filename());
        }
        const VaultMasterPasswordRotation::ResealedVault recovered =
            rotation().recoverVaultAndResetMasterPassword(copy / m_vault.filename(), key, "fourth", true);
        EXPECT_NO_THROW(static_cast<void>(m_store->loadVault(copy / m_vault.filename(), "fourth")));
        EXPECT_EQ(recovered.document.vaultName, "Work");
    }
}

TEST_F(VaultMasterPasswordRotationTest, PlainRotationLeavesTheKeyslotAsItWas)
{
    createVault();
    const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
    const VaultDocument rotated = rotation().rotateMasterPassword(m_vault, oldPassword, newPassword, false);

    EXPECT_TRUE(vaultOpensWith(newPassword));
    EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore);
    EXPECT_EQ(keyslotPassword(m_oldRecoveryKey), std::string(oldPassword));
    EXPECT_EQ(m_store->listBackups().size(), 1u);
    EXPECT_EQ(rotated.vaultName, "Work");
}

TEST_F(VaultMasterPasswordRotationTest, RotationRewritesTheFingerprintItemOnlyWhenAskedAndEnrolled)
{
    struct Case {
        const char* name;
        bool enrolled;
        bool update;
        std::optional<std::string> expected;
    };
    for (const Case& c : {Case{"asked and enrolled", true, true, std::string(newPassword)},
                          Case{"not asked", true, false, std::string(oldPassword)},
                          Case{"not enrolled", false, true, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        m_biometric.removeBiometricMasterPassword(m_vault);
        createVault();
        if (c.enrolled) {
            enrolBiometric(oldPassword);
        }
        static_cast<void>(rotation().rotateMasterPassword(m_vault, oldPassword, newPassword, c.update));
        EXPECT_EQ(biometricItem(), c.expected);
        EXPECT_TRUE(m_presence.reasons.empty()) << "rewriting the item never prompts";
    }
}

TEST_F(VaultMasterPasswordRotationTest, WrongCurrentPasswordChangesNothing)
{
    createVault();
    enrolBiometric(oldPassword);
    const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
    const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
    for (bool withRecoveryKey : {false, true}) {
        SCOPED_TRACE(withRecoveryKey);
        EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                      if (withRecoveryKey) {
                          static_cast<void>(
                              rotation().rotateMasterPasswordAndRecoveryKey(m_vault, "wrong", newPassword, true));
                      } else {
                          static_cast<void>(rotation().rotateMasterPassword(m_vault, "wrong", newPassword, true));
                      }
                  }),
                  VaultCryptoError::Case::authenticationFailed);
    }
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
    EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore);
    EXPECT_TRUE(m_store->listBackups().empty());
    EXPECT_EQ(biometricItem(), std::string(oldPassword));
}

TEST_F(VaultMasterPasswordRotationTest, EmptyNewPasswordFailsBeforeAnythingIsWritten)
{
    createVault();
    const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
    EXPECT_EQ(caseThrownBy<VaultCryptoError>(
                  [&] { static_cast<void>(rotation().rotateMasterPassword(m_vault, oldPassword, "", false)); }),
              VaultCryptoError::Case::emptyMasterPassword);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
    EXPECT_TRUE(m_store->listBackups().empty());
}

TEST_F(VaultMasterPasswordRotationTest, MissingVaultIsVaultNotFound)
{
    EXPECT_EQ(caseThrownBy<VaultStoreError>(
                  [&] { static_cast<void>(rotation().rotateMasterPassword(m_vault, oldPassword, newPassword, false)); }),
              VaultStoreError::Case::vaultNotFound);
}

TEST_F(VaultMasterPasswordRotationTest, RotationWithoutAKeyslotAddsOne)
{
    createVault(false);
    const auto rotated = rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false);
    EXPECT_TRUE(vaultOpensWith(newPassword));
    EXPECT_EQ(keyslotPassword(rotated.newRecoveryKey->view()), std::string(newPassword));
}

TEST_F(VaultMasterPasswordRotationTest, AKeyslotThatCannotBeWrittenLeavesTheVaultUnderTheCurrentPassword)
{
    for (const bool hadKeyslot : {false, true}) {
        SCOPED_TRACE(hadKeyslot);
        fs::remove_all(m_base);
        createVault(hadKeyslot);
        if (hadKeyslot) {
            fs::remove(keyslotPath());
        }
        fs::create_directories(keyslotPath() / "occupied");
        const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
        VaultPersistenceCoordinator saves;
        const auto session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);

        EXPECT_ANY_THROW(static_cast<void>(rotation().rotateMasterPasswordAndRecoveryKey(
            m_vault, oldPassword, newPassword, false, {&saves, session.sessionKey})));

        EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
        EXPECT_FALSE(session.sessionKey->isZeroized()) << "the session saves on under the password in force";
        EXPECT_TRUE(fs::is_directory(keyslotPath()));
        EXPECT_FALSE(fs::exists(previousKeyslotPath()));
    }
}

// --- rotation and the save actor ---

TEST_F(VaultMasterPasswordRotationTest, RotationWaitsForQueuedSavesAndRetiresTheOldKey)
{
    createVault();
    auto store = std::make_shared<VaultStore>(m_base, testRounds, 10, VaultStore::Ports{m_clock, systemRandom()});
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    VaultPersistenceCoordinator saves;

    // Queued before the rotation: it must land first, and its change must survive the rotation.
    VaultDocument edited = session.document;
    edited.vaultName = "Edited before rotation";
    std::future<Bytes> before = saves.save(edited, session.sessionKey, m_vault, store, false);

    // Queued while the rotation replaces the files: sealed with the old key, it must never reach the disk.
    std::future<Bytes> during;
    const VaultMasterPasswordRotation rotating =
        rotation([&](VaultRecoveryCommit::Step step) {
            if (step == VaultRecoveryCommit::Step::beforeReplacingVault) {
                VaultDocument late = session.document;
                late.vaultName = "Sealed with the old key";
                during = saves.save(late, session.sessionKey, m_vault, store, false);
            }
        });
    const auto rotated = rotating.rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false,
                                                                     {&saves, session.sessionKey});

    EXPECT_NO_THROW(static_cast<void>(before.get()));
    EXPECT_EQ(rotated.document.vaultName, "Edited before rotation");
    ASSERT_TRUE(during.valid());
    try {
        static_cast<void>(during.get());
        FAIL() << "a save with the retired key must not write";
    } catch (const VaultCryptoError& error) {
        EXPECT_EQ(error.errorCase(), VaultCryptoError::Case::sessionKeyZeroized);
    }
    saves.waitForIdle();
    EXPECT_TRUE(session.sessionKey->isZeroized());
    EXPECT_FALSE(vaultOpensWith(oldPassword));
    EXPECT_EQ(m_store->loadVault(m_vault, newPassword).vaultName, "Edited before rotation");
    EXPECT_EQ(keyslotPassword(rotated.newRecoveryKey->view()), std::string(newPassword));
}

TEST_F(VaultMasterPasswordRotationTest, FailedRotationKeepsTheSessionKeyAndLetsHeldSavesRun)
{
    createVault();
    auto store = std::make_shared<VaultStore>(m_base, testRounds, 10, VaultStore::Ports{m_clock, systemRandom()});
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    VaultPersistenceCoordinator saves;
    EXPECT_THROW(static_cast<void>(rotation().rotateMasterPasswordAndRecoveryKey(
                     m_vault, "wrong", newPassword, false, {&saves, session.sessionKey})),
                 VaultCryptoError);
    EXPECT_FALSE(session.sessionKey->isZeroized());
    session.document.vaultName = "Saved after a failed rotation";
    EXPECT_NO_THROW(static_cast<void>(saves.save(session.document, session.sessionKey, m_vault, store, false).get()));
    EXPECT_EQ(m_store->loadVault(m_vault, oldPassword).vaultName, "Saved after a failed rotation");
}

// --- recovery ---

TEST_F(VaultMasterPasswordRotationTest, RecoveryWithANewKeyResetsPasswordKeyslotAndFingerprintItem)
{
    createVault();
    enrolBiometric(oldPassword);
    m_clock.advance(std::chrono::minutes(5));
    const auto recovered = rotation().recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, true);

    EXPECT_TRUE(vaultOpensWith(newPassword));
    EXPECT_FALSE(vaultOpensWith(oldPassword));
    ASSERT_TRUE(recovered.newRecoveryKey.has_value());
    EXPECT_NE(recovered.newRecoveryKey->view(), m_oldRecoveryKey);
    EXPECT_EQ(keyslotPassword(recovered.newRecoveryKey->view()), std::string(newPassword));
    EXPECT_EQ(biometricItem(), std::string(newPassword));
    EXPECT_EQ(recovered.document.updatedAt, m_clock.now());
    const std::vector<fs::path> backups = m_store->listBackups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NO_THROW(static_cast<void>(m_store->loadVault(backups.front(), oldPassword)));

    // Once the new key is confirmed the old one opens nothing any more.
    EXPECT_TRUE(VaultRecoveryKeyslot(*m_store).confirmRecoveryKey(m_vault, *recovered.sessionKey,
                                                                  recovered.newRecoveryKey->view()));
    EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                  static_cast<void>(
                      VaultRecoveryKeyslot(*m_store).unwrapMasterPasswordFromRecoveryKeyslot(m_oldRecoveryKey, m_vault));
              }),
              VaultCryptoError::Case::invalidRecoveryKey);
    EXPECT_TRUE(hiddenFilesBesideVault().empty());
}

TEST_F(VaultMasterPasswordRotationTest, RecoveryWithoutANewKeyKeepsTheUsersKeyWorking)
{
    createVault();
    const auto recovered = rotation().recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, false);
    EXPECT_FALSE(recovered.newRecoveryKey.has_value());
    EXPECT_TRUE(vaultOpensWith(newPassword));
    EXPECT_EQ(keyslotPassword(m_oldRecoveryKey), std::string(newPassword));
}

TEST_F(VaultMasterPasswordRotationTest, WrongRecoveryKeyLeavesBothFilesByteIdentical)
{
    createVault();
    const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
    const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
    for (const std::string& key : {std::string(RecoveryKeyCodec::generate(systemRandom()).view()),
                                   std::string("VORN-0000-0000"),
                                   std::string("VORN-UUUU-UUUU-UUUU-UUUU-UUUU-UUUU-UUUU-UUUU")}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                      static_cast<void>(rotation().recoverVaultAndResetMasterPassword(m_vault, key, newPassword, true));
                  }),
                  VaultCryptoError::Case::invalidRecoveryKey);
    }
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
    EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore);
    EXPECT_TRUE(m_store->listBackups().empty());
    EXPECT_TRUE(hiddenFilesBesideVault().empty());
}

TEST_F(VaultMasterPasswordRotationTest, RecoveryRefusesEarlyWhatCannotWork)
{
    // An empty password fails before the keyslot is even looked for.
    EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                  static_cast<void>(rotation().recoverVaultAndResetMasterPassword(m_vault, "x", "", true));
              }),
              VaultCryptoError::Case::emptyMasterPassword);

    createVault(false);
    try {
        static_cast<void>(
            rotation().recoverVaultAndResetMasterPassword(m_vault,
                                                          std::string(RecoveryKeyCodec::generate(systemRandom()).view()), newPassword, true));
        FAIL() << "expected recoveryKeyslotNotFound";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::recoveryKeyslotNotFound);
        EXPECT_EQ(error.path(), m_vault);
    }

    createVault();
    fs::remove(m_vault);
    EXPECT_EQ(caseThrownBy<VaultStoreError>([&] {
                  static_cast<void>(
                      rotation().recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, true));
              }),
              VaultStoreError::Case::vaultNotFound);
}

TEST_F(VaultMasterPasswordRotationTest, KeyslotLeftBehindByAPlainRotationNoLongerOpensTheVault)
{
    createVault();
    static_cast<void>(rotation().rotateMasterPassword(m_vault, oldPassword, newPassword, false));
    const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
    EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                  static_cast<void>(
                      rotation().recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, "third", true));
              }),
              VaultCryptoError::Case::authenticationFailed);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
}

// --- regeneration ---

TEST_F(VaultMasterPasswordRotationTest, RegenerationNeedsTheRightPasswordAndReplacesTheKey)
{
    createVault();
    const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
    EXPECT_EQ(caseThrownBy<VaultCryptoError>(
                  [&] { static_cast<void>(rotation().regenerateRecoveryKey(m_vault, "wrong")); }),
              VaultCryptoError::Case::authenticationFailed);
    EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore);

    const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
    const std::string fresh(rotation().regenerateRecoveryKey(m_vault, oldPassword).view());
    EXPECT_TRUE(RecoveryKeyCodec::validate(fresh));
    EXPECT_EQ(keyslotPassword(fresh), std::string(oldPassword));
    EXPECT_EQ(keyslotPassword(m_oldRecoveryKey), std::nullopt);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
}

TEST_F(VaultMasterPasswordRotationTest, RegenerationForAMissingVaultIsVaultNotFound)
{
    EXPECT_EQ(caseThrownBy<VaultStoreError>(
                  [&] { static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword)); }),
              VaultStoreError::Case::vaultNotFound);
    EXPECT_FALSE(fs::exists(keyslotPath()));
}

} // namespace
