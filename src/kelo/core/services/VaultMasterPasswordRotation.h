#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/services/VaultBiometricUnlock.h"
#include "kelo/core/services/VaultKeptChanges.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "kelo/core/services/VaultPersistenceCoordinator.h"
#include "kelo/core/services/VaultRecoveryCommit.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "kelo/core/services/VaultRotationPendingSaves.h"
#include "kelo/core/services/VaultStore.h"

// Changes the password that opens a vault file and keeps its recovery keyslot and fingerprint item in step:
// rotation with the current password, reset through the recovery key, and a new recovery key. All three reach
// the disk through VaultRecoveryCommit; a new recovery key stays pending (VaultPendingRecoveryKey) until the user
// confirms it. Keys derived only for one operation are zeroised before it returns; a returned session key belongs
// to the caller. Holds no state; the application runs these one at a time, off the main thread.
class VaultMasterPasswordRotation {
public:
    using Path = std::filesystem::path;
    using Digest = VaultPendingRecoveryKey::Digest;

    using PendingSaves = VaultRotationPendingSaves;

    // A new recovery key in canonical form, checked to open the keyslot written for it (whose digest this is).
    struct IssuedRecoveryKey {
        VornSecureBuffer key;
        Digest keyslot{};
    };

    // A re-sealed vault: the document as saved, its new session key and, when one was made and its keyslot
    // written, the new recovery key (to be shown until the user confirms it).
    struct ResealedVault {
        VaultDocument document;
        std::shared_ptr<VaultSessionKey> sessionKey;
        std::optional<VornSecureBuffer> newRecoveryKey;
        std::optional<Digest> newKeyslot;
        // A new key was made but its keyslot could not be written after the vault was: the old key opens nothing
        // any more, and the next unlock writes the keyslot and shows the key.
        bool keyslotDeferred = false;
    };

    // What was kept beside the vault under its current key (VaultKeptChanges) goes in before the key changes, in the
    // same run: `takeIn` gets the vault as the change opened it and its current key, takes in what is kept under
    // that key and says whether it wrote the vault (which is then read again to be re-sealed); it throws to stop
    // the change. `keyChange`, when given, holds records kept meanwhile to the key the file has at that moment
    // (VaultKeptChanges::KeyChange); `replaced` runs once the re-sealed vault is in place, with the old key still
    // live, for what is kept under it elsewhere (re-sealed under the new one).
    struct KeptChangeSteps {
        std::function<bool(const VaultDocument& vault, const std::shared_ptr<VaultSessionKey>& current)> takeIn;
        std::shared_ptr<VaultKeptChanges::KeyChange> keyChange;
        std::function<void(const VaultSessionKey& old, const std::shared_ptr<VaultSessionKey>& next)> replaced;
    };

    // `commitHook` is called between the steps that write vault, keyslot and pending key (for tests).
    VaultMasterPasswordRotation(const VaultStore& store, const VaultBiometricUnlock& biometric,
                                VaultRecoveryCommit::StepHook commitHook = {}, KeptChangeSteps kept = {});

    // Opens the vault with the current password, stamps `updatedAt`, seals it under a key from the new password
    // and writes it after a backup of the old file. The keyslot is left as it is (it still holds the old password,
    // which no longer opens the vault; see rotateMasterPasswordAndRecoveryKey); a pending key goes. The
    // fingerprint item gets the new password when asked and enrolled.
    [[nodiscard]] VaultCryptoEngine::DocumentOpenResult rotateMasterPasswordWithSessionKey(
        const std::optional<Path>& vault, std::string_view currentPassword, std::string_view newPassword,
        bool updateBiometricKeychain, const PendingSaves& pendingSaves = {}) const;
    // The same; the new key is zeroised.
    [[nodiscard]] VaultDocument rotateMasterPassword(const std::optional<Path>& vault, std::string_view currentPassword,
                                                     std::string_view newPassword, bool updateBiometricKeychain,
                                                     const PendingSaves& pendingSaves = {}) const;
    // Rotation together with a new recovery key whose keyslot holds the new password. The key is pending until
    // confirmed; when the keyslot could not be written after the vault was, the key is withheld here and the next
    // unlock writes the keyslot and shows it. A failure leaves the vault under the current password and the
    // keyslot as it was.
    [[nodiscard]] ResealedVault rotateMasterPasswordAndRecoveryKey(const std::optional<Path>& vault,
                                                                   std::string_view currentPassword,
                                                                   std::string_view newPassword,
                                                                   bool updateBiometricKeychain,
                                                                   const PendingSaves& pendingSaves = {}) const;

    // Opens the keyslot with the recovery key, the vault with the password found there, and re-seals the vault
    // under the new password. With a new recovery key, the keyslot is rewritten for it as in rotation; without,
    // the keyslot stays (its password no longer opens the vault). Errors: emptyMasterPassword before any file is
    // read; recoveryKeyslotNotFound; invalidRecoveryKey for a malformed or wrong key (both files untouched);
    // vaultNotFound; the envelope's error when the keyslot's password no longer opens the vault. The fingerprint
    // item, when enrolled, gets the new password.
    [[nodiscard]] ResealedVault recoverVaultAndResetMasterPassword(const std::optional<Path>& vault,
                                                                   std::string_view recoveryKey,
                                                                   std::string_view newMasterPassword,
                                                                   bool generateNewRecoveryKey,
                                                                   const PendingSaves& pendingSaves = {}) const;

    // Proves the password by opening the vault, then writes a keyslot for it under a new recovery key, recorded
    // as pending before the old keyslot is replaced. Any failure before the keyslot is replaced leaves the old
    // keyslot and key valid.
    // `vaultRead` is called once the vault has been read: from then on only the keyslot and the pending key file
    // change, so the vault's own queue of work may go on.
    [[nodiscard]] IssuedRecoveryKey regenerateRecoveryKey(const std::optional<Path>& vault,
                                                          std::string_view currentMasterPassword,
                                                          const std::function<void()>& vaultRead = {}) const;
    // The same for a vault just written under `vaultKey` with `password` (a new vault's first key): no second
    // derivation proves the password.
    [[nodiscard]] IssuedRecoveryKey issueRecoveryKey(const Path& vault, std::string_view password,
                                                     const VaultSessionKey& vaultKey) const;

private:
    // A new key, the keyslot bytes for `password` under it (checked to yield it) and its pending entry sealed
    // under `vaultKey`.
    struct NewKeyParts {
        VornSecureBuffer key;
        std::vector<std::uint8_t> keyslot;
        VaultPendingRecoveryKey::Entry entry;
    };
    [[nodiscard]] NewKeyParts makeNewKey(const Path& vault, std::string_view password,
                                         const VaultSessionKey& vaultKey) const;
    // Stamps and re-seals the document under the new password and commits it, with a new recovery key when asked.
    // `current`: the vault's key as the change opened it (kept live until the new file is in place).
    [[nodiscard]] ResealedVault changePassword(const Path& vault, VaultDocument document,
                                               const std::shared_ptr<VaultSessionKey>& current,
                                               std::string_view newPassword, bool withNewRecoveryKey,
                                               std::uint64_t keptTakenIn) const;
    // Opens the vault with `password` and takes in what is kept under its key (KeptChangeSteps), then re-seals it
    // under `newPassword`; opened again when a record was kept under the old key meanwhile.
    [[nodiscard]] ResealedVault openTakeInAndReseal(const Path& vault, std::string_view password, bool sessionOpen,
                                                    std::string_view newPassword, bool withNewRecoveryKey) const;
    // The take-in of KeptChangeSteps for `opened`: the vault read again when it wrote it. Returns how many records
    // the key change had seen kept under the old key before the take-in looked.
    std::uint64_t takeInKept(const Path& vault, VaultCryptoEngine::DocumentOpenResult& opened) const;
    // Opens the vault for a change. With `sessionOpen`, the file must still be what the session holds: a change
    // never takes in what another program wrote while the session's own edits wait unsaved.
    [[nodiscard]] VaultCryptoEngine::DocumentOpenResult openForChange(const Path& vault, std::string_view password,
                                                                      bool sessionOpen) const;
    // Throws vaultChangedOnDisk once the vault is no longer the file the change opened.
    [[nodiscard]] std::function<void()> checkStillAsOpened(const Path& vault) const;
    [[nodiscard]] ResealedVault rotate(const Path& vault, std::string_view currentPassword,
                                       std::string_view newPassword, bool withNewRecoveryKey,
                                       bool updateBiometricKeychain, const PendingSaves& pendingSaves) const;
    // Folder made private, backup of the old file (a failed backup never stops the change).
    void prepareReplacement(const Path& vault) const;
    void updateBiometricItem(const Path& vault, std::string_view newPassword) const noexcept;

    const VaultStore& m_store;
    const VaultBiometricUnlock& m_biometric;
    VaultRecoveryKeyslot m_keyslots;
    VaultRecoveryCommit::StepHook m_commitHook;
    KeptChangeSteps m_kept;
};
