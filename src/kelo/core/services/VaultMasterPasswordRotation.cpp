#include "kelo/core/services/VaultMasterPasswordRotation.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "vornkit/security/VornSecureBuffer.h"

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

} // namespace

VaultMasterPasswordRotation::VaultMasterPasswordRotation(const VaultStore& store, const VaultBiometricUnlock& biometric,
                                                         VaultRecoveryCommit::StepHook commitHook)
    : m_store(store), m_biometric(biometric), m_keyslots(store), m_commitHook(std::move(commitHook))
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

VaultMasterPasswordRotation::ResealedVault VaultMasterPasswordRotation::rotate(
    const Path& vault, std::string_view currentPassword, std::string_view newPassword, bool withNewRecoveryKey,
    bool updateBiometricKeychain, const PendingSaves& pendingSaves) const
{
    SaveBarrier barrier(pendingSaves);

    VaultCryptoEngine::DocumentOpenResult opened = m_store.loadVaultWithSessionKey(vault, currentPassword);
    // The old key only seals the bridge to the new password; it is zeroised however this ends.
    const KeyWiper wipeOldKey(opened.sessionKey);
    const VaultSessionKey::Salt vaultSalt = opened.sessionKey->salt();
    VaultDocument document = std::move(opened.document);
    document.updatedAt = wholeSeconds(m_store.clock().now());

    std::shared_ptr<VaultSessionKey> key =
        VaultCryptoEngine::deriveSessionKey(newPassword, std::nullopt, m_store.kdfRounds(), m_store.randomSource());

    std::optional<VornSecureBuffer> recoveryKey;
    if (!withNewRecoveryKey) {
        opened.sessionKey->zeroize();
        static_cast<void>(m_store.saveVault(document, *key, vault, true));
    } else {
        // Everything that can fail for reasons other than the disk happens before either file changes.
        const std::vector<std::uint8_t> sealed = VaultCryptoEngine::encrypt(document, *key, m_store.randomSource());
        recoveryKey = RecoveryKeyCodec::generate(m_store.randomSource());
        const std::vector<std::uint8_t> keyslot = RecoveryKeyCodec::wrapMasterPassword(
            newPassword, recoveryKey->view(), m_store.kdfRounds(), m_store.randomSource());
        // Not simply the file in the keyslot's place: after an interrupted change that may already hold a
        // password the vault never got, while the kept copy still leads to it.
        const std::optional<VaultRecoveryKeyslot::Slot> current = m_keyslots.keyslotOpeningVault(vault, vaultSalt);
        VaultRecoveryCommit::Change change = changeKeepingSlot(sealed, keyslot, current, vaultSalt, newPassword,
                                                               *opened.sessionKey, &*recoveryKey, *key);
        opened.sessionKey->zeroize();
        change.keyslotInPlace = m_keyslots.keyslotInPlace(vault);
        prepareReplacement(vault);
        VaultRecoveryCommit::replaceVaultAndKeyslot(vault, change, m_commitHook);
    }
    barrier.commit();

    if (updateBiometricKeychain) {
        updateBiometricItem(vault, newPassword);
    }
    return ResealedVault{std::move(document), std::move(key), std::move(recoveryKey)};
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

VaultMasterPasswordRotation::OpenedThroughKeyslot VaultMasterPasswordRotation::openThroughKeyslots(
    const Path& vault, const std::vector<VaultRecoveryKeyslot::Slot>& slots, std::string_view recoveryKey) const
{
    std::exception_ptr keyslotError;
    std::exception_ptr vaultError;
    std::optional<VornPaddedSecureBytes> vaultBytes;
    for (std::size_t index = 0; index < slots.size(); ++index) {
        std::vector<VornSecureBuffer> passwords;
        try {
            passwords = VaultRecoveryKeyslot::passwordsThrough(slots[index], recoveryKey);
        } catch (const VaultCryptoError& error) {
            if (error.errorCase() == VaultCryptoError::Case::invalidRecoveryKey) {
                throw; // malformed: no keyslot can take it
            }
            if (!keyslotError) {
                keyslotError = std::current_exception();
            }
            continue;
        }
        if (!vaultBytes.has_value()) {
            vaultBytes = m_store.readVaultFile(vault);
        }
        // The newest password a bridge reached is the likeliest one.
        for (auto password = passwords.rbegin(); password != passwords.rend(); ++password) {
            try {
                VaultCryptoEngine::DocumentOpenResult opened =
                    VaultCryptoEngine::decryptWithSessionKey(*vaultBytes, password->view(), m_store.clock(),
                                                             m_store.randomSource());
                return {std::move(opened.document), index, std::move(opened.sessionKey)};
            } catch (const VaultCryptoError& error) {
                // A password that no longer opens the vault (kept from before a change): try the next one.
                if (error.errorCase() != VaultCryptoError::Case::authenticationFailed) {
                    throw;
                }
                if (!vaultError) {
                    vaultError = std::current_exception();
                }
            }
        }
    }
    if (vaultError) {
        std::rethrow_exception(vaultError);
    }
    VaultRecoveryKeyslot::rethrowKeyslotError(keyslotError);
}

VaultRecoveryCommit::Change VaultMasterPasswordRotation::changeKeepingSlot(
    std::span<const std::uint8_t> sealedVault, std::span<const std::uint8_t> keyslot,
    const std::optional<VaultRecoveryKeyslot::Slot>& current, const VaultSessionKey::Salt& vaultSalt,
    std::string_view newPassword, const VaultSessionKey& oldVaultKey, const VornSecureBuffer* newRecoveryKey,
    const VaultSessionKey& newVaultKey) const
{
    VaultRecoveryCommit::Change change{sealedVault, keyslot, {}, std::nullopt};
    change.kept.vaultSalt = vaultSalt;
    if (current.has_value()) {
        change.kept.keyslot = current->bytes;
        change.kept.bridges = current->bridges;
        if (change.kept.bridges.size() >= VaultRecoveryKeyslot::maximumBridges) {
            change.kept.bridges.erase(change.kept.bridges.begin());
        }
        // The password that opens the vault now leads on to the new one.
        const std::string_view password = newPassword;
        change.kept.bridges.push_back(VaultCryptoEngine::encryptRaw(
            std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()), oldVaultKey,
            m_store.randomSource()));
    }
    if (newRecoveryKey != nullptr) {
        const std::string_view text = newRecoveryKey->view();
        change.kept.pendingRecoveryKey = VaultCryptoEngine::encryptRaw(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), newVaultKey,
            m_store.randomSource());
    }
    return change;
}

VaultMasterPasswordRotation::ResealedVault VaultMasterPasswordRotation::recoverVaultAndResetMasterPassword(
    const std::optional<Path>& vault, std::string_view recoveryKey, std::string_view newMasterPassword,
    bool generateNewRecoveryKey, const PendingSaves& pendingSaves) const
{
    if (newMasterPassword.empty()) {
        throw VaultCryptoError::emptyMasterPassword();
    }
    const Path path = m_store.resolve(vault);
    SaveBarrier barrier(pendingSaves);

    const std::vector<VaultRecoveryKeyslot::Slot> slots = m_keyslots.readSlots(path);
    OpenedThroughKeyslot opened = openThroughKeyslots(path, slots, recoveryKey);
    const KeyWiper wipeOldKey(opened.vaultKey);
    VaultDocument document = std::move(opened.document);
    document.updatedAt = wholeSeconds(m_store.clock().now());

    std::shared_ptr<VaultSessionKey> key = VaultCryptoEngine::deriveSessionKey(
        newMasterPassword, std::nullopt, m_store.kdfRounds(), m_store.randomSource());
    const std::vector<std::uint8_t> sealed = VaultCryptoEngine::encrypt(document, *key, m_store.randomSource());
    // Without a new key the same key keeps working: its keyslot is rewritten to hold the new password.
    std::optional<VornSecureBuffer> newRecoveryKey;
    if (generateNewRecoveryKey) {
        newRecoveryKey = RecoveryKeyCodec::generate(m_store.randomSource());
    }
    // Wrapping takes the key in any accepted spelling and uses its canonical form.
    const std::string_view keyslotKey = newRecoveryKey.has_value() ? newRecoveryKey->view() : recoveryKey;
    const std::vector<std::uint8_t> keyslot =
        RecoveryKeyCodec::wrapMasterPassword(newMasterPassword, keyslotKey, m_store.kdfRounds(), m_store.randomSource());

    VaultRecoveryCommit::Change change =
        changeKeepingSlot(sealed, keyslot, slots[opened.slotIndex], opened.vaultKey->salt(), newMasterPassword,
                          *opened.vaultKey, newRecoveryKey.has_value() ? &*newRecoveryKey : nullptr, *key);
    opened.vaultKey->zeroize();
    change.keyslotInPlace = m_keyslots.keyslotInPlace(path);
    prepareReplacement(path);
    VaultRecoveryCommit::replaceVaultAndKeyslot(path, change, m_commitHook);
    barrier.commit();

    updateBiometricItem(path, newMasterPassword);
    return ResealedVault{std::move(document), std::move(key), std::move(newRecoveryKey)};
}

VornSecureBuffer VaultMasterPasswordRotation::regenerateRecoveryKey(const std::optional<Path>& vault,
                                                                    std::string_view currentMasterPassword) const
{
    const Path path = m_store.resolve(vault);
    // Opened only to prove the password; the document is dropped and the key zeroised.
    static_cast<void>(m_store.loadVault(path, currentMasterPassword));
    VornSecureBuffer recoveryKey = RecoveryKeyCodec::generate(m_store.randomSource());
    static_cast<void>(m_keyslots.saveRecoveryKeyslot(currentMasterPassword, recoveryKey.view(), path));
    // The new keyslot holds a password proven to open the vault: a kept one from an interrupted change is moot.
    VaultRecoveryKeyslot::dropPreviousKeyslot(path);
    return recoveryKey;
}
