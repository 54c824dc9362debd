#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/services/VaultBiometricUnlock.h"
#include "kelo/core/services/VaultPersistenceCoordinator.h"
#include "kelo/core/services/VaultRecoveryCommit.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "kelo/core/services/VaultRotationPendingSaves.h"
#include "kelo/core/services/VaultStore.h"

// Changes the password that opens a vault file and keeps its recovery keyslot and fingerprint item in step:
// rotation with the current password, reset through the recovery key, and a new recovery key. Keys derived only
// for one operation are zeroised before it returns; a returned session key belongs to the caller. Holds no state;
// the application runs these one at a time, off the main thread.
class VaultMasterPasswordRotation {
public:
    using Path = std::filesystem::path;

    using PendingSaves = VaultRotationPendingSaves;

    // A re-sealed vault: the document as saved, its new session key and, when one was made, the new recovery key
    // in canonical form (to be shown to the user once).
    struct ResealedVault {
        VaultDocument document;
        std::shared_ptr<VaultSessionKey> sessionKey;
        std::optional<VornSecureBuffer> newRecoveryKey;
    };

    // `commitHook` is called between the steps that replace vault and keyslot together (for tests).
    VaultMasterPasswordRotation(const VaultStore& store, const VaultBiometricUnlock& biometric,
                                VaultRecoveryCommit::StepHook commitHook = {});

    // Opens the vault with the current password, stamps `updatedAt`, seals it under a key from the new password
    // and writes it after a backup of the old file. The keyslot is left as it is (it still holds the old password;
    // see rotateMasterPasswordAndRecoveryKey). The fingerprint item gets the new password when asked and enrolled.
    [[nodiscard]] VaultCryptoEngine::DocumentOpenResult rotateMasterPasswordWithSessionKey(
        const std::optional<Path>& vault, std::string_view currentPassword, std::string_view newPassword,
        bool updateBiometricKeychain, const PendingSaves& pendingSaves = {}) const;
    // The same; the new key is zeroised.
    [[nodiscard]] VaultDocument rotateMasterPassword(const std::optional<Path>& vault, std::string_view currentPassword,
                                                     std::string_view newPassword, bool updateBiometricKeychain,
                                                     const PendingSaves& pendingSaves = {}) const;
    // Rotation together with a new recovery key whose keyslot holds the new password, vault and keyslot replaced
    // as one change (VaultRecoveryCommit). Until the new key is confirmed (VaultRecoveryKeyslot::
    // confirmRecoveryKey) the key the user held before still opens the vault, and the new key can be read back
    // with the new vault key (VaultRecoveryKeyslot::pendingRecoveryKey). A failure leaves the vault under the
    // current password and the keyslot as it was.
    [[nodiscard]] ResealedVault rotateMasterPasswordAndRecoveryKey(const std::optional<Path>& vault,
                                                                   std::string_view currentPassword,
                                                                   std::string_view newPassword,
                                                                   bool updateBiometricKeychain,
                                                                   const PendingSaves& pendingSaves = {}) const;

    // Opens the keyslot with the recovery key, the vault with the password found there (or reached through a
    // kept keyslot's bridges), and re-seals the vault under the new password. The keyslot is rewritten to hold
    // the new password: under a new recovery key when asked (returned, and kept pending as in rotation), else
    // under the same key. Vault and keyslot are replaced as one change. Errors: emptyMasterPassword before any
    // file is read; recoveryKeyslotNotFound; invalidRecoveryKey for a malformed or wrong key (both files
    // untouched); vaultNotFound; the envelope's error when the keyslot's password no longer opens the vault. The
    // fingerprint item, when enrolled, gets the new password.
    [[nodiscard]] ResealedVault recoverVaultAndResetMasterPassword(const std::optional<Path>& vault,
                                                                   std::string_view recoveryKey,
                                                                   std::string_view newMasterPassword,
                                                                   bool generateNewRecoveryKey,
                                                                   const PendingSaves& pendingSaves = {}) const;

    // Proves the password by opening the vault, then writes a keyslot for it under a new recovery key and returns
    // that key. Any failure before the write leaves the old keyslot and key valid.
    [[nodiscard]] VornSecureBuffer regenerateRecoveryKey(const std::optional<Path>& vault,
                                                    std::string_view currentMasterPassword) const;

private:
    [[nodiscard]] ResealedVault rotate(const Path& vault, std::string_view currentPassword,
                                       std::string_view newPassword, bool withNewRecoveryKey,
                                       bool updateBiometricKeychain, const PendingSaves& pendingSaves) const;
    // The document of the vault opened through the first keyslot (or a bridge of it) whose password opens it,
    // that keyslot's index and the vault's key, derived from that password (the caller zeroises it).
    struct OpenedThroughKeyslot {
        VaultDocument document;
        std::size_t slotIndex = 0;
        std::shared_ptr<VaultSessionKey> vaultKey;
    };
    [[nodiscard]] OpenedThroughKeyslot openThroughKeyslots(
        const Path& vault, const std::vector<VaultRecoveryKeyslot::Slot>& slots, std::string_view recoveryKey) const;
    // The change that replaces vault and keyslot, keeping `current` (the keyslot leading to the vault now) with a
    // bridge to the new password sealed under the old vault key, and the new recovery key, when there is one,
    // sealed under the new vault key.
    [[nodiscard]] VaultRecoveryCommit::Change changeKeepingSlot(
        std::span<const std::uint8_t> sealedVault, std::span<const std::uint8_t> keyslot,
        const std::optional<VaultRecoveryKeyslot::Slot>& current, const VaultSessionKey::Salt& vaultSalt,
        std::string_view newPassword, const VaultSessionKey& oldVaultKey, const VornSecureBuffer* newRecoveryKey,
        const VaultSessionKey& newVaultKey) const;
    // Folder made private, backup of the old file (a failed backup never stops the change).
    void prepareReplacement(const Path& vault) const;
    void updateBiometricItem(const Path& vault, std::string_view newPassword) const noexcept;

    const VaultStore& m_store;
    const VaultBiometricUnlock& m_biometric;
    VaultRecoveryKeyslot m_keyslots;
    VaultRecoveryCommit::StepHook m_commitHook;
};
