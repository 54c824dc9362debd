/*
 * Runs master password rotation, recovery by recovery key and recovery key regeneration against
 * vault files on disk, then checks what each leaves behind: the vault, its keyslot, the backups,
 * the pending key file and the keychain item. A typical test creates a vault under oldPassword,
 * performs one operation through rotation(), and reads the result back with helpers such as
 * vaultOpensWith, keyslotPassword and unlockLookUp instead of relying on the returned value alone.
 * Failure tests record file bytes first and compare them afterwards, so a partial write shows even
 * when the expected error was thrown. Tests that pass a VaultPersistenceCoordinator with a session
 * key also check when that key is wiped and which saves may still land.
 */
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

// Adds the keychain side to the shared recovery fixture: one helper stores the fingerprint item
// for m_vault, the other reads it back raw so a test can compare the password inside it.
class VaultMasterPasswordRotationTest : public VaultRecoveryFixture {
protected:
    void enrolBiometric(std::string_view password) { m_biometric.storeBiometricMasterPassword(password, m_vault); }
    [[nodiscard]] std::optional<std::string> biometricItem() const
    {
        // Reads the keychain directly rather than through m_biometric, so the check itself cannot
        // add a presence prompt. The method is const, which makes m_keychain const here; the cast
        // gives load a mutable object. A missing item becomes nullopt, which stays distinct from
        // an item holding some other password.
        const std::optional<VornSecureBuffer> item = const_cast<VornMemoryKeychain&>(m_keychain)
            .load(VaultBiometricUnlock::keychainService, VaultBiometricUnlock::biometricAccountKey(m_vault));
        return item.has_value() ? std::optional<std::string>(item->view()) : std::nullopt;
    }
};

// --- rotation ---

TEST_F(VaultMasterPasswordRotationTest, RotationWithNewRecoveryKeyMovesEverySecretToTheNewPassword)
{
    // Besides the vault this creates a keyslot that m_oldRecoveryKey opens; createVault(false)
    // leaves the keyslot out.
    createVault();
    const VaultDocument before = m_store->loadVault(m_vault, oldPassword);
    // The later check that updatedAt grew is strict, so the clock has to move between creating the
    // vault and rotating it.
    m_clock.advance(std::chrono::hours(2));

    const VaultMasterPasswordRotation::ResealedVault rotated =
        rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, true);

    EXPECT_FALSE(vaultOpensWith(oldPassword));
    EXPECT_TRUE(vaultOpensWith(newPassword));
    ASSERT_TRUE(rotated.newRecoveryKey.has_value());
    EXPECT_TRUE(RecoveryKeyCodec::validate(rotated.newRecoveryKey->view()));
    // The keyslot holds the master password wrapped under the recovery key. After the rotation the
    // new key must yield the new password, and the old key must yield nothing, not even the old
    // password.
    EXPECT_EQ(keyslotPassword(rotated.newRecoveryKey->view()), std::string(newPassword));
    EXPECT_EQ(keyslotPassword(m_oldRecoveryKey), std::nullopt);

    EXPECT_GT(rotated.document.updatedAt, before.updatedAt);
    // The returned document must equal what is on disk, so a caller can go on editing it without
    // loading the vault again.
    EXPECT_EQ(rotated.document, m_store->loadVault(m_vault, newPassword));
    EXPECT_FALSE(rotated.sessionKey->isZeroized());
    // Sealing the vault once more with the returned key tests the key itself: if it belonged to
    // the old password, the vault would stop opening with newPassword after this save.
    m_store->saveVault(rotated.document, *rotated.sessionKey, m_vault);
    EXPECT_TRUE(vaultOpensWith(newPassword)) << "the returned key seals under the new password";

    // The single backup is the vault as it was before the rotation, so it still opens with the old
    // password only by design of the copy, not by a reseal. The count is taken after the extra
    // saveVault above, which therefore must not have added a backup.
    const std::vector<fs::path> backups = m_store->listBackups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NO_THROW(static_cast<void>(m_store->loadVault(backups.front(), oldPassword)));
    EXPECT_EQ(VornTestFiles::modeOf(keyslotPath()), 0600u);
    EXPECT_EQ(VornTestFiles::modeOf(m_vault), 0600u);

    // Until the user confirms the new key, only the pending key file stays beside the vault; it gives the new key
    // back to the new vault key alone, and only the right key confirms it away.
    EXPECT_EQ(hiddenFilesBesideVault(), std::vector<std::string>{pendingPath().filename().string()});
    EXPECT_EQ(VornTestFiles::modeOf(pendingPath()), 0600u);
    ASSERT_TRUE(rotated.newKeyslot.has_value());
    // newKeyslot is the digest of the keyslot file as written. The caller hands it back to confirm
    // together with the key, which ties the confirmation to this very keyslot.
    EXPECT_EQ(*rotated.newKeyslot, VaultPendingRecoveryKey::digest(VornTestFiles::readBytes(keyslotPath())));
    const VaultPendingRecoveryKey pending(*m_store);
    // The lookup must find the key without dropping an entry as stale or completing a keyslot, and
    // it must leave the file in place, so that an unconfirmed key can be shown again at a later
    // unlock.
    const VaultPendingRecoveryKey::Lookup found = unlockLookUp(newPassword);
    ASSERT_TRUE(found.pending.has_value());
    EXPECT_EQ(found.pending->key.view(), rotated.newRecoveryKey->view());
    EXPECT_FALSE(found.droppedStale);
    EXPECT_FALSE(found.completedKeyslot);
    EXPECT_TRUE(fs::exists(pendingPath()));
    // The refused confirmation has to come first: a successful one removes the pending file, and
    // nothing would be left to show that a wrong key keeps it.
    EXPECT_FALSE(pending.confirm(m_vault, *rotated.sessionKey, m_oldRecoveryKey, *rotated.newKeyslot));
    EXPECT_TRUE(fs::exists(pendingPath()));
    EXPECT_TRUE(pending.confirm(m_vault, *rotated.sessionKey, rotated.newRecoveryKey->view(), *rotated.newKeyslot));
    EXPECT_TRUE(hiddenFilesBesideVault().empty()) << "no temporary or pending file remains";
    EXPECT_FALSE(unlockLookUp(newPassword).pending.has_value());
}

TEST_F(VaultMasterPasswordRotationTest, ASecondChangeBeforeConfirmationLeavesOnlyTheNewestKeyPending)
{
    createVault();
    const auto first = rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false);
    // Starts while the first key is still pending, so the pending file already holds an entry that
    // this rotation has to supersede. The password goes from oldPassword to newPassword to
    // "third".
    const auto second = rotation().rotateMasterPasswordAndRecoveryKey(m_vault, newPassword, "third", false);
    EXPECT_TRUE(vaultOpensWith("third"));
    // decode gives a list, so the file format allows several entries. A size of 1 shows that the
    // second rotation replaced the first entry instead of adding its own next to it.
    const auto entries = VaultPendingRecoveryKey::decode(VornTestFiles::readBytes(pendingPath()));
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 1u);

    EXPECT_FALSE(keyResetsVault(first.newRecoveryKey->view())) << "the first key was never confirmed, and is gone";
    EXPECT_TRUE(keyResetsVault(second.newRecoveryKey->view()));
    EXPECT_EQ(unlockLookUp("third").pending->key.view(), second.newRecoveryKey->view());
}

TEST_F(VaultMasterPasswordRotationTest, PlainRotationLeavesTheKeyslotAsItWas)
{
    createVault();
    const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
    const VaultDocument rotated = rotation().rotateMasterPassword(m_vault, oldPassword, newPassword, false);

    EXPECT_TRUE(vaultOpensWith(newPassword));
    // A plain rotation does not touch the keyslot, so the old recovery key goes on yielding the
    // old password, which no longer opens the vault. Callers who want recovery to keep working
    // need the variant that also issues a key.
    EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore);
    EXPECT_EQ(keyslotPassword(m_oldRecoveryKey), std::string(oldPassword));
    EXPECT_EQ(m_store->listBackups().size(), 1u);
    EXPECT_EQ(rotated.vaultName, "Work");
}

TEST_F(VaultMasterPasswordRotationTest, RotationRewritesTheFingerprintItemOnlyWhenAskedAndEnrolled)
{
    // One row per combination of enrolment and request; expected is the password in the keychain
    // item afterwards, with nullopt for no item. The last row shows that asking for an update
    // never creates an item for a vault that was not enrolled.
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
        // The keychain item outlives createVault. Without this removal the "not enrolled" case
        // would find the oldPassword item left by "not asked" and fail.
        m_biometric.removeBiometricMasterPassword(m_vault);
        // The previous round left the vault under newPassword, so each round needs a fresh one
        // that oldPassword opens.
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
    // Both calls below ask for the item to be updated, so with an enrolled item the last check
    // would catch a rotation that rewrites the keychain before it has verified the current
    // password.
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
    // The current password is right, so the error can only come from the empty new one.
    EXPECT_EQ(caseThrownBy<VaultCryptoError>(
                  [&] { static_cast<void>(rotation().rotateMasterPassword(m_vault, oldPassword, "", false)); }),
              VaultCryptoError::Case::emptyMasterPassword);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
    EXPECT_TRUE(m_store->listBackups().empty());
}

TEST_F(VaultMasterPasswordRotationTest, MissingVaultIsVaultNotFound)
{
    // No vault was created in this test, so m_vault names a file that does not exist.
    EXPECT_EQ(caseThrownBy<VaultStoreError>(
                  [&] { static_cast<void>(rotation().rotateMasterPassword(m_vault, oldPassword, newPassword, false)); }),
              VaultStoreError::Case::vaultNotFound);
}

TEST_F(VaultMasterPasswordRotationTest, RotationWithoutAKeyslotAddsOne)
{
    // With no keyslot to replace, the rotation must write a first one rather than fail or skip the
    // recovery key.
    createVault(false);
    const auto rotated = rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false);
    EXPECT_TRUE(vaultOpensWith(newPassword));
    EXPECT_EQ(keyslotPassword(rotated.newRecoveryKey->view()), std::string(newPassword));
}

TEST_F(VaultMasterPasswordRotationTest, AKeyslotThatCannotBeWrittenLeavesTheVaultUnderTheCurrentPassword)
{
    for (const bool hadKeyslot : {false, true}) {
        SCOPED_TRACE(hadKeyslot);
        // The first round leaves a directory at the keyslot path, which would get in the way of
        // createVault(true) in the second round.
        fs::remove_all(m_base);
        createVault(hadKeyslot);
        if (hadKeyslot) {
            // A directory cannot be created where a regular file stands, so the real keyslot has
            // to go before the obstacle is set up.
            fs::remove(keyslotPath());
        }
        // A directory at the keyslot path keeps a file from being put there, and the child inside
        // makes it non-empty, so a plain remove cannot clear it either.
        fs::create_directories(keyslotPath() / "occupied");
        const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
        VaultPersistenceCoordinator saves;
        const auto session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);

        // The coordinator and session key are passed in so that the failure is tested where a
        // success would have retired the key. The vault must still be sealed under oldPassword,
        // otherwise the user would hold a new password without ever having received the matching
        // recovery key.
        EXPECT_ANY_THROW(static_cast<void>(rotation().rotateMasterPasswordAndRecoveryKey(
            m_vault, oldPassword, newPassword, false, {&saves, session.sessionKey})));

        EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
        EXPECT_FALSE(session.sessionKey->isZeroized()) << "the session saves on under the password in force";
        EXPECT_TRUE(fs::is_directory(keyslotPath()));
        // A pending entry left here would offer the user a recovery key that has no keyslot behind
        // it.
        EXPECT_FALSE(fs::exists(pendingPath()));
    }
}

// --- rotation and the save actor ---

TEST_F(VaultMasterPasswordRotationTest, RotationWaitsForQueuedSavesAndRetiresTheOldKey)
{
    createVault();
    // The session, its saves and the rotation share one store, as in the application: a save through another
    // store is another program's, which a rotation of this session refuses to take in.
    const std::shared_ptr<const VaultStore> store(m_store.get(), [](const VaultStore*) {});
    // This key stands for an open session: both saves below use it, and the rotation is told to
    // retire it.
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    VaultPersistenceCoordinator saves;

    // Queued before the rotation: it must land first, and its change must survive the rotation.
    VaultDocument edited = session.document;
    edited.vaultName = "Edited before rotation";
    // The store pointer passed here has a deleter that does nothing, because the fixture's m_store
    // keeps ownership; a normal deleter would free the store twice.
    std::future<void> before = saves.save(edited, session.sessionKey, m_vault, store, false);

    // Queued while the rotation replaces the files: sealed with the old key, it must never reach the disk.
    std::future<void> during;
    const VaultMasterPasswordRotation rotating =
        rotation([&](VaultRecoveryCommit::Step step) {
            // The hook receives the commit steps and acts on this one, just before the vault file
            // is replaced. It only queues the save and keeps the future; the outcome is read after
            // the rotation has returned.
            if (step == VaultRecoveryCommit::Step::beforeReplacingVault) {
                VaultDocument late = session.document;
                late.vaultName = "Sealed with the old key";
                during = saves.save(late, session.sessionKey, m_vault, store, false);
            }
        });
    const auto rotated = rotating.rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false,
                                                                     {&saves, session.sessionKey});

    EXPECT_NO_THROW(static_cast<void>(before.get()));
    // The edit came from a queued save, not from the rotation's arguments, so finding it here
    // proves that the rotation read the vault after that save had landed.
    EXPECT_EQ(rotated.document.vaultName, "Edited before rotation");
    // Calling get on a future without a state is undefined, so this must hold first. It also
    // proves that the hook reached the expected step.
    ASSERT_TRUE(during.valid());
    // The exact error case matters, not just the type: the save has to fail because its key was
    // wiped, which is what keeps the old password from being brought back.
    try {
        static_cast<void>(during.get());
        FAIL() << "a save with the retired key must not write";
    } catch (const VaultCryptoError& error) {
        EXPECT_EQ(error.errorCase(), VaultCryptoError::Case::sessionKeyZeroized);
    }
    // The file checks below must not run while the coordinator still has work queued.
    saves.waitForIdle();
    EXPECT_TRUE(session.sessionKey->isZeroized());
    EXPECT_FALSE(vaultOpensWith(oldPassword));
    // The name on disk must be the one from the first save; "Sealed with the old key" here would
    // mean that the late save got through.
    EXPECT_EQ(m_store->loadVault(m_vault, newPassword).vaultName, "Edited before rotation");
    EXPECT_EQ(keyslotPassword(rotated.newRecoveryKey->view()), std::string(newPassword));
}

TEST_F(VaultMasterPasswordRotationTest, FailedRotationKeepsTheSessionKeyAndLetsHeldSavesRun)
{
    createVault();
    auto store = std::make_shared<VaultStore>(m_base, testRounds, 10, VaultStore::Ports{m_clock, systemRandom()});
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    VaultPersistenceCoordinator saves;
    // The rotation is given the coordinator and the session key, then fails on the wrong password.
    // It must release both: the key stays usable and the queue goes on.
    EXPECT_THROW(static_cast<void>(rotation().rotateMasterPasswordAndRecoveryKey(
                     m_vault, "wrong", newPassword, false, {&saves, session.sessionKey})),
                 VaultCryptoError);
    EXPECT_FALSE(session.sessionKey->isZeroized());
    session.document.vaultName = "Saved after a failed rotation";
    // get waits for the save to finish, so a rotation that failed without releasing the queue
    // would hang the test here rather than pass unnoticed.
    EXPECT_NO_THROW(static_cast<void>(saves.save(session.document, session.sessionKey, m_vault, store, false).get()));
    EXPECT_EQ(m_store->loadVault(m_vault, oldPassword).vaultName, "Saved after a failed rotation");
}

// --- recovery ---

TEST_F(VaultMasterPasswordRotationTest, RecoveryWithANewKeyResetsPasswordKeyslotAndFingerprintItem)
{
    createVault();
    enrolBiometric(oldPassword);
    m_clock.advance(std::chrono::minutes(5));
    // Recovery takes no current password: the keyslot yields it for the recovery key, and that
    // password opens the vault. The last argument asks for a new recovery key and is not the
    // fingerprint flag of the rotate calls, yet the enrolled item is rewritten as well.
    const auto recovered = rotation().recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, true);

    EXPECT_TRUE(vaultOpensWith(newPassword));
    EXPECT_FALSE(vaultOpensWith(oldPassword));
    ASSERT_TRUE(recovered.newRecoveryKey.has_value());
    EXPECT_NE(recovered.newRecoveryKey->view(), m_oldRecoveryKey);
    EXPECT_EQ(keyslotPassword(recovered.newRecoveryKey->view()), std::string(newPassword));
    EXPECT_EQ(biometricItem(), std::string(newPassword));
    // An exact comparison works because the test clock stays where advance left it.
    EXPECT_EQ(recovered.document.updatedAt, m_clock.now());
    const std::vector<fs::path> backups = m_store->listBackups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NO_THROW(static_cast<void>(m_store->loadVault(backups.front(), oldPassword)));

    // Once the new key is confirmed the old one opens nothing any more.
    EXPECT_TRUE(VaultPendingRecoveryKey(*m_store).confirm(m_vault, *recovered.sessionKey,
                                                          recovered.newRecoveryKey->view(), *recovered.newKeyslot));
    // Calls the keyslot directly instead of using keyslotPassword, so that the error case can be
    // checked and not just the absence of a password.
    EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                  static_cast<void>(
                      VaultRecoveryKeyslot(*m_store).unwrapMasterPasswordFromRecoveryKeyslot(m_oldRecoveryKey, m_vault));
              }),
              VaultCryptoError::Case::invalidRecoveryKey);
    EXPECT_TRUE(hiddenFilesBesideVault().empty());
}

TEST_F(VaultMasterPasswordRotationTest, RecoveryWithoutANewKeyLeavesTheOldKeyslotLeadingNowhere)
{
    createVault();
    const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
    const auto recovered = rotation().recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, false);
    EXPECT_FALSE(recovered.newRecoveryKey.has_value());
    EXPECT_TRUE(vaultOpensWith(newPassword));
    // The old key still opens its keyslot, but the password it yields opens only the backup.
    EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore);
    EXPECT_EQ(keyslotPassword(m_oldRecoveryKey), std::string(oldPassword));
    EXPECT_FALSE(vaultOpensWith(oldPassword));
    EXPECT_TRUE(hiddenFilesBesideVault().empty());
}

TEST_F(VaultMasterPasswordRotationTest, WrongRecoveryKeyLeavesBothFilesByteIdentical)
{
    createVault();
    const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
    const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
    // The keys are a freshly generated one that belongs to no keyslot, one with too few groups,
    // and one with eight groups of U. All must give the same error, so a caller cannot tell a
    // malformed key from a wrong one by the case.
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
                  // There is no vault yet and "x" is no usable key, but the empty password must
                  // still be the error reported, which fixes the order of the checks.
                  static_cast<void>(rotation().recoverVaultAndResetMasterPassword(m_vault, "x", "", true));
              }),
              VaultCryptoError::Case::emptyMasterPassword);

    createVault(false);
    // Written out instead of using caseThrownBy because the path in the error is checked too: it
    // names the vault, not the keyslot that was looked for.
    try {
        static_cast<void>(
            rotation().recoverVaultAndResetMasterPassword(m_vault,
                                                          std::string(RecoveryKeyCodec::generate(systemRandom()).view()), newPassword, true));
        FAIL() << "expected recoveryKeyslotNotFound";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::recoveryKeyslotNotFound);
        EXPECT_EQ(error.path(), m_vault);
    }

    // This time the keyslot exists and the key fits it, so the removed vault file is the only
    // thing wrong.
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
    // The key is accepted and the keyslot yields oldPassword, but the vault is now sealed under
    // newPassword. The failure is therefore authenticationFailed, not invalidRecoveryKey.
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
    const VaultMasterPasswordRotation::IssuedRecoveryKey issued = rotation().regenerateRecoveryKey(m_vault, oldPassword);
    const std::string fresh(issued.key.view());
    EXPECT_TRUE(RecoveryKeyCodec::validate(fresh));
    // Regeneration wraps the unchanged master password under a new key. Only the keyslot is
    // replaced, so the vault bytes must stay the same while the old recovery key stops working.
    EXPECT_EQ(keyslotPassword(fresh), std::string(oldPassword));
    EXPECT_EQ(keyslotPassword(m_oldRecoveryKey), std::nullopt);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
    EXPECT_EQ(issued.keyslot, VaultPendingRecoveryKey::digest(VornTestFiles::readBytes(keyslotPath())));
    // Pending like a rotation's key: shown at the next unlock until confirmed.
    EXPECT_EQ(unlockLookUp(oldPassword).pending->key.view(), fresh);
}

TEST_F(VaultMasterPasswordRotationTest, RegenerationForAMissingVaultIsVaultNotFound)
{
    EXPECT_EQ(caseThrownBy<VaultStoreError>(
                  [&] { static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword)); }),
              VaultStoreError::Case::vaultNotFound);
    // The missing vault must be noticed before anything is written, or a keyslot would be left
    // with no vault beside it.
    EXPECT_FALSE(fs::exists(keyslotPath()));
}

} // namespace
