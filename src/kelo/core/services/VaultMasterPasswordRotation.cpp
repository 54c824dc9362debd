#include "kelo/core/services/VaultMasterPasswordRotation.h"

#include <chrono>
#include <exception>
#include <optional>
#include <vector>
#include <system_error>
#include <utility>

#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

using Path = std::filesystem::path;

// The vault JSON keeps whole seconds; stamping whole seconds makes the returned document equal the saved one.
[[nodiscard]] VaultDocument::Date wholeSeconds(VaultDocument::TimePoint time)
{
    return std::chrono::floor<std::chrono::seconds>(time);
}

// Zeroises a key however the scope ends.
class KeyWiper {
public:
    explicit KeyWiper(std::shared_ptr<VaultSessionKey> key) : m_key(std::move(key)) {}
    KeyWiper(const KeyWiper&) = delete;
    KeyWiper& operator=(const KeyWiper&) = delete;
    ~KeyWiper()
    {
        if (m_key) {
            m_key->zeroize();
        }
    }
    // The key has been handed on.
    void release() noexcept { m_key.reset(); }

private:
    std::shared_ptr<VaultSessionKey> m_key;
};

// Holds the session's saves for the length of an operation.
class SaveBarrier {
public:
    explicit SaveBarrier(const VaultMasterPasswordRotation::PendingSaves& pending) : m_pending(pending)
    {
        if (m_pending.coordinator != nullptr) {
            m_hold = m_pending.coordinator->holdSaves();
        }
    }
    // The vault is sealed under the new key: retire the old one before the held saves may run.
    void commit() noexcept
    {
        if (m_pending.retiringKey) {
            m_pending.retiringKey->zeroize();
        }
        m_hold.release();
    }

private:
    const VaultMasterPasswordRotation::PendingSaves& m_pending;
    VaultPersistenceCoordinator::SaveHold m_hold;
};

// One bound for every wait of the whole operation for another writer in the vault's folder (its backup, the
// leftovers' clean-up, staging, the pending key file, the checked renames), unless the caller set one already: a
// writer stopped in the middle keeps the change waiting once, not once per step.
class OperationWaits {
public:
    OperationWaits()
    {
        if (!VornPrivateFile::FolderWaitScope::isActive()) {
            m_scope.emplace(VornPrivateFile::defaultFolderWait, VornPrivateFile::FolderWaitScope::Observer{});
        }
    }

private:
    std::optional<VornPrivateFile::FolderWaitScope> m_scope;
};

} // namespace

VaultMasterPasswordRotation::VaultMasterPasswordRotation(const VaultStore& store, const VaultBiometricUnlock& biometric,
                                                         VaultRecoveryCommit::StepHook commitHook, KeptChangeSteps kept)
    : m_store(store)
    , m_biometric(biometric)
    , m_keyslots(store)
    , m_commitHook(std::move(commitHook))
    , m_kept(std::move(kept))
{
}

void VaultMasterPasswordRotation::prepareReplacement(const Path& vault) const
{
    m_store.ensureFolderFor(vault);
    if (m_store.vaultExists(vault)) {
        try {
            m_store.writeBackupSnapshot(vault);
        } catch (const std::exception&) {
            // The backup is a courtesy copy under the old password; the change itself matters more.
        }
    }
}

void VaultMasterPasswordRotation::updateBiometricItem(const Path& vault, std::string_view newPassword) const noexcept
{
    if (!m_biometric.hasBiometricCredentialNonBlocking(vault)) {
        return;
    }
    try {
        m_biometric.storeBiometricMasterPassword(newPassword, vault);
    } catch (...) {
        // The vault is already re-sealed; a stale item only makes the fingerprint unlock fail until re-enrolled.
    }
}

VaultMasterPasswordRotation::NewKeyParts VaultMasterPasswordRotation::makeNewKey(
    const Path& vault, std::string_view password, const VaultSessionKey& vaultKey) const
{
    VornSecureBuffer key = RecoveryKeyCodec::generate(m_store.randomSource());
    std::vector<std::uint8_t> keyslot =
        RecoveryKeyCodec::wrapMasterPassword(password, key.view(), m_store.kdfRounds(), m_store.randomSource());
    // A key is shown only once it is known to open its keyslot and yield the password.
    if (RecoveryKeyCodec::unwrapMasterPassword(keyslot, key.view()).view() != password) {
        throw VaultCryptoError::corruptedPayload();
    }
    std::optional<Digest> replaced;
    if (const std::optional<std::vector<std::uint8_t>> inPlace = m_keyslots.keyslotInPlace(vault)) {
        replaced = VaultPendingRecoveryKey::digest(*inPlace);
    }
    VaultPendingRecoveryKey::Entry entry =
        VaultPendingRecoveryKey::makeEntry(key.view(), vaultKey, replaced, m_store.randomSource());
    return NewKeyParts{std::move(key), std::move(keyslot), std::move(entry)};
}

VaultMasterPasswordRotation::ResealedVault VaultMasterPasswordRotation::changePassword(
    const Path& vault, VaultDocument document, const std::shared_ptr<VaultSessionKey>& current,
    std::string_view newPassword, bool withNewRecoveryKey, std::uint64_t keptTakenIn) const
{
    document.updatedAt = wholeSeconds(m_store.clock().now());
    std::shared_ptr<VaultSessionKey> key =
        VaultCryptoEngine::deriveSessionKey(newPassword, std::nullopt, m_store.kdfRounds(), m_store.randomSource());
    KeyWiper wipeOnFailure(key);
    // Everything that can fail for reasons other than the disk happens before any file changes.
    const std::vector<std::uint8_t> sealed = VaultCryptoEngine::encrypt(document, *key, m_store.randomSource());
    std::optional<NewKeyParts> newKey;
    VaultRecoveryCommit::Change change{sealed, std::nullopt, current->salt()};
    if (withNewRecoveryKey) {
        newKey = makeNewKey(vault, newPassword, *key);
        change.keyslot = VaultRecoveryCommit::NewKeyslot{newKey->keyslot, newKey->entry};
    }
    change.checkVault = checkStillAsOpened(vault);
    const std::shared_ptr<VaultKeptChanges::KeyChange>& keyChange = m_kept.keyChange;
    bool replaced = false;
    const auto tellReplaced = [&] {
        if (replaced) {
            return;
        }
        replaced = true;
        if (keyChange) {
            keyChange->replaced(key);
        }
        if (m_kept.replaced) {
            m_kept.replaced(*current, key);
        }
    };
    change.vaultReplaced = [this, &vault, &sealed, &tellReplaced](const Path& file, const struct stat& written) {
        m_store.rememberStamp(vault, VaultFileStamp::ofWritten(file, written, VornHash::sha256(sealed)));
        tellReplaced();
    };
    if (keyChange) {
        // No record is sealed under the old key from here until the file is renamed, and none came since the
        // take-in: else the change stops, and is made again after taking it in.
        change.beforeReplacingVault = [&keyChange, keptTakenIn] { keyChange->beginReplacing(keptTakenIn); };
        change.vaultNotReplaced = [&keyChange] { keyChange->notReplaced(); };
    }
    // Checked before the backup too, so a refused change leaves no copy behind.
    change.checkVault();
    prepareReplacement(vault);
    const bool keyslotWritten = VaultRecoveryCommit::commit(vault, change, m_commitHook);
    // Also when the written file's status could not be taken.
    tellReplaced();
    wipeOnFailure.release();

    ResealedVault resealed{std::move(document), std::move(key), std::nullopt, std::nullopt,
                           newKey.has_value() && !keyslotWritten};
    if (newKey.has_value() && keyslotWritten) {
        resealed.newRecoveryKey = std::move(newKey->key);
        resealed.newKeyslot = VaultPendingRecoveryKey::digest(newKey->keyslot);
    }
    return resealed;
}

std::uint64_t VaultMasterPasswordRotation::takeInKept(const Path& vault,
                                                      VaultCryptoEngine::DocumentOpenResult& opened) const
{
    // Counted before the take-in looks: a record kept after this is either seen by it or stops the change.
    const std::uint64_t seen = m_kept.keyChange ? m_kept.keyChange->keptUnderOldKey() : 0;
    if (m_kept.takeIn && m_kept.takeIn(opened.document, opened.sessionKey)) {
        // The vault now holds what was kept: that is what is re-sealed.
        opened.document = m_store.readVaultWithKey(vault, *opened.sessionKey).document;
    }
    return seen;
}

VaultMasterPasswordRotation::ResealedVault VaultMasterPasswordRotation::openTakeInAndReseal(
    const Path& vault, std::string_view password, bool sessionOpen, std::string_view newPassword,
    bool withNewRecoveryKey) const
{
    // A record kept under the old key while the file was about to be replaced stops the change; it is taken in
    // at the next try. A few tries: each one needs the user to lock or quit again at that very moment.
    constexpr int maximumTries = 3;
    for (int attempt = 1;; ++attempt) {
        VaultCryptoEngine::DocumentOpenResult opened = openForChange(vault, password, sessionOpen);
        const KeyWiper wipeOldKey(opened.sessionKey);
        const std::uint64_t takenIn = takeInKept(vault, opened);
        try {
            return changePassword(vault, std::move(opened.document), opened.sessionKey, newPassword,
                                  withNewRecoveryKey, takenIn);
        } catch (const VaultKeptChanges::KeyChange::KeptMeanwhile&) {
            if (attempt == maximumTries) {
                throw;
            }
        }
    }
}

VaultCryptoEngine::DocumentOpenResult VaultMasterPasswordRotation::openForChange(const Path& vault,
                                                                                 std::string_view password,
                                                                                 bool sessionOpen) const
{
    if (!sessionOpen) {
        return m_store.loadVaultWithSessionKey(vault, password);
    }
    const std::optional<VaultFileStamp> held = m_store.rememberedStamp(vault);
    m_store.checkUnchanged(vault);
    VaultCryptoEngine::DocumentOpenResult opened = m_store.loadVaultWithSessionKey(vault, password);
    const std::optional<VaultFileStamp> read = m_store.rememberedStamp(vault);
    if (held.has_value() && read.has_value() && held->digest != read->digest) {
        // Replaced between the check and the read: the session still holds what it held.
        opened.sessionKey->zeroize();
        m_store.rememberStamp(vault, held);
        throw VaultStoreError::vaultChangedOnDisk(vault);
    }
    return opened;
}

std::function<void()> VaultMasterPasswordRotation::checkStillAsOpened(const Path& vault) const
{
    return [vault, opened = m_store.rememberedStamp(vault)] {
        bool unchanged = true;
        try {
            unchanged = !opened.has_value() || opened->stillDescribes(vault);
        } catch (const VornPrivateFile::FileError&) {
            throw VaultStoreError::vaultPathLinkLoop(vault);
        }
        if (!unchanged) {
            throw VaultStoreError::vaultChangedOnDisk(vault);
        }
    };
}

VaultMasterPasswordRotation::ResealedVault VaultMasterPasswordRotation::rotate(
    const Path& vault, std::string_view currentPassword, std::string_view newPassword, bool withNewRecoveryKey,
    bool updateBiometricKeychain, const PendingSaves& pendingSaves) const
{
    const OperationWaits waits;
    SaveBarrier barrier(pendingSaves);
    ResealedVault resealed = openTakeInAndReseal(vault, currentPassword, pendingSaves.retiringKey != nullptr,
                                                 newPassword, withNewRecoveryKey);
    barrier.commit();

    if (updateBiometricKeychain) {
        updateBiometricItem(vault, newPassword);
    }
    return resealed;
}

VaultCryptoEngine::DocumentOpenResult VaultMasterPasswordRotation::rotateMasterPasswordWithSessionKey(
    const std::optional<Path>& vault, std::string_view currentPassword, std::string_view newPassword,
    bool updateBiometricKeychain, const PendingSaves& pendingSaves) const
{
    ResealedVault rotated =
        rotate(m_store.resolve(vault), currentPassword, newPassword, false, updateBiometricKeychain, pendingSaves);
    return VaultCryptoEngine::DocumentOpenResult{std::move(rotated.document), std::move(rotated.sessionKey)};
}

VaultDocument VaultMasterPasswordRotation::rotateMasterPassword(const std::optional<Path>& vault,
                                                                std::string_view currentPassword,
                                                                std::string_view newPassword,
                                                                bool updateBiometricKeychain,
                                                                const PendingSaves& pendingSaves) const
{
    VaultCryptoEngine::DocumentOpenResult rotated =
        rotateMasterPasswordWithSessionKey(vault, currentPassword, newPassword, updateBiometricKeychain, pendingSaves);
    rotated.sessionKey->zeroize();
    return std::move(rotated.document);
}

VaultMasterPasswordRotation::ResealedVault VaultMasterPasswordRotation::rotateMasterPasswordAndRecoveryKey(
    const std::optional<Path>& vault, std::string_view currentPassword, std::string_view newPassword,
    bool updateBiometricKeychain, const PendingSaves& pendingSaves) const
{
    return rotate(m_store.resolve(vault), currentPassword, newPassword, true, updateBiometricKeychain, pendingSaves);
}

VaultMasterPasswordRotation::ResealedVault VaultMasterPasswordRotation::recoverVaultAndResetMasterPassword(
    const std::optional<Path>& vault, std::string_view recoveryKey, std::string_view newMasterPassword,
    bool generateNewRecoveryKey, const PendingSaves& pendingSaves) const
{
    if (newMasterPassword.empty()) {
        throw VaultCryptoError::emptyMasterPassword();
    }
    const Path path = m_store.resolve(vault);
    const OperationWaits waits;
    SaveBarrier barrier(pendingSaves);

    ResealedVault resealed = [&] {
        const VornSecureBuffer oldPassword = m_keyslots.unwrapMasterPasswordFromRecoveryKeyslot(recoveryKey, path);
        return openTakeInAndReseal(path, oldPassword.view(), pendingSaves.retiringKey != nullptr, newMasterPassword,
                                   generateNewRecoveryKey);
    }();
    barrier.commit();

    updateBiometricItem(path, newMasterPassword);
    return resealed;
}

VaultMasterPasswordRotation::IssuedRecoveryKey VaultMasterPasswordRotation::regenerateRecoveryKey(
    const std::optional<Path>& vault, std::string_view currentMasterPassword,
    const std::function<void()>& vaultRead) const
{
    const Path path = m_store.resolve(vault);
    const OperationWaits waits;
    // Opened to prove the password and for the key the pending entry is sealed under; the document is dropped.
    // Offered only inside a session: the pending entry is sealed under the key of the file that session holds.
    VaultCryptoEngine::DocumentOpenResult opened = openForChange(path, currentMasterPassword, true);
    const KeyWiper wipeKey(opened.sessionKey);
    // The vault's key stays; what was kept under it goes in all the same, in this one run with the file.
    static_cast<void>(takeInKept(path, opened));
    if (vaultRead) {
        vaultRead();
    }
    return issueRecoveryKey(path, currentMasterPassword, *opened.sessionKey);
}

VaultMasterPasswordRotation::IssuedRecoveryKey VaultMasterPasswordRotation::issueRecoveryKey(
    const Path& vault, std::string_view password, const VaultSessionKey& vaultKey) const
{
    const OperationWaits waits;
    NewKeyParts newKey = makeNewKey(vault, password, vaultKey);
    const VaultRecoveryCommit::Change change{std::nullopt, VaultRecoveryCommit::NewKeyslot{newKey.keyslot, newKey.entry},
                                             vaultKey.salt(), checkStillAsOpened(vault)};
    static_cast<void>(VaultRecoveryCommit::commit(vault, change, m_commitHook));
    return IssuedRecoveryKey{std::move(newKey.key), VaultPendingRecoveryKey::digest(newKey.keyslot)};
}
