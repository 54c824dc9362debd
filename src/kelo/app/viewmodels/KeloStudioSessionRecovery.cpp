#include "kelo/app/viewmodels/KeloStudioSession.h"

#include <optional>
#include <utility>

#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "vornkit/utilities/VornUnicodeText.h"

// ---- Recovery key.

void KeloStudioSession::showRecoveryKey(VornSecureBuffer key, const VaultPendingRecoveryKey::Digest& keyslot)
{
    m_unlockMethods->setHasRecoveryKeyslot(true);
    setGeneratedRecoveryKey(std::move(key));
    m_generatedRecoveryKeyslot = keyslot;
}

void KeloStudioSession::showPendingRecoveryKey(VaultPendingRecoveryKey::Lookup& lookup)
{
    if (lookup.droppedStale) {
        m_context.logger()->warn("Dropped a pending recovery key that does not open the recovery keyslot",
                                    "security");
    }
    if (lookup.removedUnreadable) {
        m_context.logger()->warn("Removed an unreadable pending recovery key file", "security");
    }
    if (lookup.keptForNextUnlock) {
        m_context.logger()->warn("Kept a pending recovery key file that could not be updated; it is checked again at "
                                 "the next unlock",
                                 "security");
    }
    if (lookup.completedKeyslot) {
        m_context.logger()->info("Completed the recovery keyslot of an interrupted change", "security");
    }
    if (lookup.pending.has_value()) {
        showRecoveryKey(std::move(lookup.pending->key), lookup.pending->keyslot);
    }
}

void KeloStudioSession::wipeGeneratedRecoveryKey()
{
    if (m_generatedRecoveryKey) {
        m_generatedRecoveryKey->wipe();
    }
    setGeneratedRecoveryKey(std::nullopt);
}

void KeloStudioSession::recoverVaultWithRecoveryKey(std::string_view recoveryKey, std::string_view newMasterPassword,
                                                    ResultCallback onResult)
{
    if (VornUnicodeText::isBlank(recoveryKey)) {
        onResult(false, m_context.t("Enter your VORN-XXXX recovery key.", "VORN-XXXX kurtarma anahtarınızı girin."));
        return;
    }
    if (newMasterPassword.empty()) {
        onResult(false, m_context.t("Enter a new master password.", "Yeni bir ana parola girin."));
        return;
    }
    const Path url = m_vaultURL;
    // Unlocks started while it runs are not taken in before it ends: they may have opened the vault it replaces.
    auto recovery = std::make_shared<RecoveryInFlight>();
    recovery->generation = m_sessionGeneration;
    recovery->revision = m_items.documentRevision();
    if (m_sessionKey) {
        recovery->keyChange = std::make_shared<VaultKeptChanges::KeyChange>(m_sessionKey);
    }
    m_recoveryInFlight = recovery;
    // What was kept under the old password goes in first, in the same run.
    auto takenIn = std::make_shared<KeyChangeTakeIn>();
    VaultMasterPasswordRotation::KeptChangeSteps kept = keptChangeSteps(recovery->keyChange, takenIn);
    // An open session's saves asked for later wait for their turn after this one; its key is retired with the
    // old password.
    VaultRotationPendingSaves pending{nullptr, m_sessionKey};
    auto key = std::make_shared<VornSecureBuffer>(recoveryKey);
    auto password = std::make_shared<VornSecureBuffer>(newMasterPassword);
    const bool demoPassword = isDemoPassword(newMasterPassword);
    m_context.vaultStore()->vaultFile(url)->post([this, store = m_context.vaultStore(),
                                                  biometric = m_context.biometric(),
                                                  hook = m_context.ports().passwordChangeStep, url, key, password,
                                                  pending, recovery, demoPassword, onResult, kept, takenIn]() {
        VaultFile::reach(url, VaultFile::Step::passwordChange, VaultFile::Point::start);
        // Another writer in the vault's folder is waited for a bounded time, and the wait is shown.
        VornPrivateFile::FolderWaitScope folderWaits = boundFolderWaits(recovery->generation);
        try {
            std::unique_lock changes(m_recoveryFilesMutex);
            auto resealed = std::make_shared<VaultMasterPasswordRotation::ResealedVault>(
                VaultMasterPasswordRotation(*store, *biometric, hook, kept)
                    .recoverVaultAndResetMasterPassword(url, key->view(), password->view(), true, pending));
            changes.unlock();
            m_context.postToSelf([this, resealed, url, recovery, demoPassword, onResult, takenIn]() {
                endFolderWait();
                const bool wasInFlight = finishRecoveryInFlight(recovery);
                std::shared_ptr<VornSecureBuffer> waitingUnlock =
                    wasInFlight ? std::exchange(m_unlockAfterRecovery, nullptr) : nullptr;
                // Said at the unlock that follows, with what it takes in.
                m_writtenByKeyChange.insert(m_writtenByKeyChange.end(), takenIn->writtenNow.begin(),
                                            takenIn->writtenNow.end());
                if (!wasInFlight || recovery->generation != m_sessionGeneration) {
                    retireKey(resealed->sessionKey);
                    if (waitingUnlock) {
                        // Asked for after the lock that ended this reset's session: it opens the vault as the
                        // reset left it.
                        startUnlock(std::move(waitingUnlock), m_sessionGeneration);
                    }
                    onResult(false, m_context.t(
                                        "The vault was locked before recovery finished. Its master password is now the "
                                        "new one: unlock with it to see the new recovery key.",
                                        "Kurtarma bitmeden kasa kilitlendi. Ana parolası artık yenisi: yeni kurtarma "
                                        "anahtarını görmek için onunla kilidi açın."));
                    return;
                }
                // A session open over the vault goes on under the new key, its held change decided where every
                // end or replacement of its document is.
                bool keptOwnDocument = false;
                std::optional<VaultDocument> document;
                if (m_sessionKey) {
                    keptOwnDocument = settleHeldChange(EndedBy::person, std::nullopt,
                                                       Replacement{resealed, recovery->revision});
                    document = m_items.document();
                } else {
                    document = std::move(resealed->document);
                }
                // Every unlock still under way opened the vault as it was before the reset.
                beginSessionGeneration();
                emit vaultFileOpened(url);
                finishUnlock(std::move(*document), resealed->sessionKey);
                m_unlockMethods->setHasRecoveryKeyslot(true);
                showIssuedRecoveryKey(*resealed);
                setDemoPasswordBanner(demoPassword ? std::optional<std::string>(m_demoVaultPassword) : std::nullopt);
                if (resealed->keyslotDeferred) {
                    m_context.showToast(
                        m_context.t("Vault recovered & master password reset, but the new recovery key could not be "
                                    "saved, and the old one no longer works. Lock and unlock the vault to get the "
                                    "new one.",
                                    "Kasa kurtarıldı ve ana parola yenilendi, ancak yeni kurtarma anahtarı "
                                    "kaydedilemedi ve eskisi artık çalışmıyor. Yenisini almak için kasayı kilitleyip "
                                    "yeniden açın."),
                        true);
                } else {
                    m_context.showToast(m_context.t("Vault recovered & master password reset successfully",
                                                    "Kasa kurtarıldı ve ana parola başarıyla yenilendi"),
                                        false);
                }
                m_context.logger()->info("Recovered vault via offline recovery keyslot", "security");
                if (keptOwnDocument) {
                    persistVault(false);
                }
                onResult(true, std::nullopt);
            });
        } catch (...) {
            m_context.postToSelf(
                [this, error = std::current_exception(), busy = folderWaits.timedOut(), recovery, onResult]() {
                    endFolderWait();
                    if (finishRecoveryInFlight(recovery) && m_unlockAfterRecovery) {
                        // Nothing changed on disk: the unlock that waited for the reset is tried now.
                        startUnlock(std::exchange(m_unlockAfterRecovery, nullptr), m_sessionGeneration);
                    }
                    onResult(false, busy ? folderBusyMessage() : describeKeyChangeFailure(error));
                });
        }
    });
}

bool KeloStudioSession::finishRecoveryInFlight(const std::shared_ptr<RecoveryInFlight>& recovery) noexcept
{
    if (m_recoveryInFlight != recovery) {
        return false;
    }
    m_recoveryInFlight.reset();
    return true;
}

void KeloStudioSession::regenerateRecoveryKey(std::string_view currentMasterPassword, ResultCallback onResult)
{
    if (!m_isUnlocked || currentMasterPassword.empty()) {
        onResult(false, m_context.t("Enter your current master password.", "Mevcut ana parolanızı girin."));
        return;
    }
    const Path url = m_vaultURL;
    const std::uint64_t generation = m_sessionGeneration;
    auto password = std::make_shared<VornSecureBuffer>(currentMasterPassword);
    const std::uint64_t revision = m_items.documentRevision();
    auto takenIn = std::make_shared<KeyChangeTakeIn>();
    VaultMasterPasswordRotation::KeptChangeSteps kept = keptChangeSteps(nullptr, takenIn);
    m_context.vaultStore()->vaultFile(url)->post([this, store = m_context.vaultStore(),
                                                  biometric = m_context.biometric(),
                                                  hook = m_context.ports().passwordChangeStep, url, password,
                                                  generation, revision, onResult, kept, takenIn,
                                                  sessionKey = m_sessionKey]() {
        VaultFile::reach(url, VaultFile::Step::passwordChange, VaultFile::Point::start);
        VornPrivateFile::FolderWaitScope folderWaits = boundFolderWaits(generation);
        try {
            std::unique_lock changes(m_recoveryFilesMutex);
            auto issued = std::make_shared<VaultMasterPasswordRotation::IssuedRecoveryKey>(
                VaultMasterPasswordRotation(*store, *biometric, hook, kept).regenerateRecoveryKey(url, password->view()));
            changes.unlock();
            m_context.postToSelf([this, issued, generation, revision, onResult, takenIn, url, sessionKey]() {
                endFolderWait();
                if (takenIn->merged) {
                    // The key stays: the session takes in the vault as it wrote it, what was kept included. It was
                    // written with a key opened for this step alone and wiped at its end; the vault's key is the
                    // session's still.
                    takenIn->merged->sessionKey = sessionKey;
                    m_diskChanges->mergeFinished(*takenIn->merged, url, generation, revision, sessionKey, false);
                }
                if (!takenIn->writtenNow.empty()) {
                    m_writtenByKeyChange.insert(m_writtenByKeyChange.end(), takenIn->writtenNow.begin(),
                                                takenIn->writtenNow.end());
                    if (generation == m_sessionGeneration) {
                        emit keptChangesTakenIn(std::exchange(m_writtenByKeyChange, {}), {});
                    }
                }
                if (generation != m_sessionGeneration) {
                    // The key is shown only inside a session; it waits, pending, for the next unlock.
                    onResult(false, m_context.t("The vault was locked before the new recovery key could be shown. "
                                                "It is shown when you unlock the vault.",
                                                "Yeni kurtarma anahtarı gösterilemeden kasa kilitlendi. Anahtar, kasanın "
                                                "kilidini açtığınızda gösterilir."));
                    return;
                }
                showRecoveryKey(std::move(issued->key), issued->keyslot);
                m_context.showToast(m_context.t("Generated new Recovery Key & updated .vornrecovery",
                                                "Yeni Kurtarma Anahtarı üretildi ve .vornrecovery güncellendi"),
                                    false);
                m_context.logger()->info("Regenerated offline recovery keyslot", "security");
                onResult(true, std::nullopt);
            });
        } catch (...) {
            m_context.postToSelf([this, error = std::current_exception(), busy = folderWaits.timedOut(), onResult]() {
                endFolderWait();
                onResult(false, busy ? folderBusyMessage() : describeKeyChangeFailure(error));
            });
        }
    });
}

// ---- Rotation.

void KeloStudioSession::rotateMasterPassword(std::string_view currentPassword, std::string_view newPassword)
{
    if (!m_isUnlocked) {
        return;
    }
    if (m_isRotatingMasterPassword) {
        return;
    }
    if (newPassword.empty()) {
        m_context.showToast(m_context.t("New master password cannot be empty.", "Yeni ana parola boş olamaz."), true);
        return;
    }
    m_context.touchActivity();
    publish(m_isRotatingMasterPassword, true, &KeloStudioSession::isRotatingMasterPasswordChanged);
    const Path url = m_vaultURL;
    // Decided in the file's order: an item there then (a fingerprint enrolment asked for just before) is updated.
    const bool updateKeychain = m_unlockMethods->touchIDAvailable();
    // Saves asked for later run after this step, and the old key is wiped before they do: none of them can write
    // the vault back under the old password. What they carried is saved again with the new key.
    VaultRotationPendingSaves pending{nullptr, m_sessionKey};
    auto rotation = std::make_shared<RotationInFlight>();
    rotation->generation = m_sessionGeneration;
    rotation->revision = m_items.documentRevision();
    rotation->retiringKey = m_sessionKey;
    rotation->toDemoPassword = isDemoPassword(newPassword);
    rotation->keyChange = std::make_shared<VaultKeptChanges::KeyChange>(m_sessionKey);
    m_rotationInFlight = rotation;
    VaultMasterPasswordRotation::KeptChangeSteps kept = keptChangeSteps(rotation->keyChange, rotation->takenIn);
    auto current = std::make_shared<VornSecureBuffer>(currentPassword);
    auto next = std::make_shared<VornSecureBuffer>(newPassword);
    m_diskChanges->file()->post([this, store = m_context.vaultStore(), biometric = m_context.biometric(),
                                 hook = m_context.ports().passwordChangeStep, url, updateKeychain, pending, rotation,
                                 current, next, kept]() {
        VaultFile::reach(url, VaultFile::Step::passwordChange, VaultFile::Point::start);
        // Another writer in the vault's folder is waited for as long as for any other change, and the wait shown.
        VornPrivateFile::FolderWaitScope folderWaits = boundFolderWaits(rotation->generation);
        try {
            const std::lock_guard changes(m_recoveryFilesMutex);
            rotation->resealed = std::make_shared<VaultMasterPasswordRotation::ResealedVault>(
                VaultMasterPasswordRotation(*store, *biometric, hook, kept)
                    .rotateMasterPasswordAndRecoveryKey(url, current->view(), next->view(), updateKeychain, pending));
        } catch (...) {
            rotation->error = std::current_exception();
            rotation->folderBusy = folderWaits.timedOut();
        }
        m_context.postToSelf([this, rotation]() {
            // A lock may have taken the outcome in already.
            if (m_rotationInFlight == rotation) {
                endFolderWait();
                finishRotation();
            }
        });
    });
}

void KeloStudioSession::finishRotation()
{
    const std::shared_ptr<RotationInFlight> rotation = std::move(m_rotationInFlight);
    m_rotationInFlight.reset();
    if (!rotation) {
        return;
    }
    publish(m_isRotatingMasterPassword, false, &KeloStudioSession::isRotatingMasterPasswordChanged);
    const std::shared_ptr<VaultMasterPasswordRotation::ResealedVault> resealed = rotation->resealed;
    if (!resealed) {
        if (rotation->generation == m_sessionGeneration) {
            // Nothing changed on disk: the vault stays open with its old key.
            m_context.showToast(rotation->folderBusy ? folderBusyMessage() : describeKeyChangeFailure(rotation->error),
                                true);
        }
        return;
    }
    if (rotation->generation != m_sessionGeneration || m_sessionKey != rotation->retiringKey) {
        // Another session took over meanwhile (a recovery): the new key never becomes the session's.
        retireKey(resealed->sessionKey);
        return;
    }
    // Decided where every end or replacement of the session's document is: a change the re-sealed file lacks
    // stays in the session and is written under the new key.
    const bool keptOwnDocument = settleHeldChange(EndedBy::person, std::nullopt,
                                                  Replacement{resealed, rotation->revision});
    // The banner follows the password in force: a rotation to the published demo password keeps it.
    setDemoPasswordBanner(rotation->toDemoPassword ? std::optional<std::string>(m_demoVaultPassword) : std::nullopt);
    setShowRotatePasswordSheet(false);
    showIssuedRecoveryKey(*resealed);
    m_items.recomputeAllCaches();
    refreshBiometricStatusAsync();
    if (resealed->keyslotDeferred) {
        m_context.showToast(m_context.t("Master password rotated, but the new recovery key could not be saved, and the "
                                        "old one no longer works. Lock and unlock the vault to get the new one.",
                                        "Ana parola yenilendi, ancak yeni kurtarma anahtarı kaydedilemedi ve eskisi "
                                        "artık çalışmıyor. Yenisini almak için kasayı kilitleyip yeniden açın."),
                            true);
    } else {
        m_context.showToast(
            m_context.t("Master password & recovery key rotated", "Ana parola ve kurtarma anahtarı yenilendi"), false);
    }
    m_context.logger()->info("Rotated vault master password + recovery keyslot", "security");
    if (!rotation->takenIn->writtenNow.empty()) {
        // Kept from an earlier lock and written into the vault before it was re-sealed.
        m_writtenByKeyChange.insert(m_writtenByKeyChange.end(), rotation->takenIn->writtenNow.begin(),
                                    rotation->takenIn->writtenNow.end());
        emit keptChangesTakenIn(std::exchange(m_writtenByKeyChange, {}), {});
    }
    if (keptOwnDocument) {
        // What the session held beyond the file (a save refused or failed before the rotation, or saves of
        // changes made while the file was re-sealed, refused under the retired key) is saved under the new key.
        persistVault(false);
    }
}

void KeloStudioSession::showIssuedRecoveryKey(VaultMasterPasswordRotation::ResealedVault& resealed)
{
    if (resealed.newRecoveryKey.has_value() && resealed.newKeyslot.has_value()) {
        showRecoveryKey(std::move(*resealed.newRecoveryKey), *resealed.newKeyslot);
    } else {
        // Withheld (its keyslot is written at the next unlock, which shows it), or none was made.
        wipeGeneratedRecoveryKey();
    }
}

bool KeloStudioSession::isDemoPassword(std::string_view password) const
{
    return !m_demoVaultPassword.empty() && password == m_demoVaultPassword;
}

void KeloStudioSession::confirmRecoveryKeySaved()
{
    m_context.touchActivity();
    if (m_generatedRecoveryKey && m_generatedRecoveryKeyslot && m_sessionKey && !m_rotationInFlight) {
        // The pending file is rewritten under the folder's lock, which another process may hold: never here.
        auto key = std::make_shared<VornSecureBuffer>(m_generatedRecoveryKey->view());
        m_context.runInBackground([this, store = m_context.vaultStore(), url = m_vaultURL, vaultKey = m_sessionKey,
                                   keyslot = *m_generatedRecoveryKeyslot, generation = m_sessionGeneration, key]() {
            // While a change runs the pending key file belongs to it; its entries are settled by the change.
            std::unique_lock changes(m_recoveryFilesMutex, std::try_to_lock);
            if (!changes.owns_lock()) {
                return;
            }
            VornPrivateFile::FolderWaitScope folderWaits = boundFolderWaits(generation);
            const bool confirmed = VaultPendingRecoveryKey(*store).confirm(url, *vaultKey, key->view(), keyslot);
            changes.unlock();
            m_context.postToSelf([this, generation, confirmed, busy = folderWaits.timedOut()]() {
                endFolderWait();
                if (generation != m_sessionGeneration) {
                    return;
                }
                if (busy) {
                    m_context.showToast(
                        m_context.t("Another VornKelo process kept the vault's folder busy, so the recovery key is "
                                    "still kept as not saved. It is shown again when you next unlock the vault.",
                                    "Başka bir VornKelo işlemi kasanın klasörünü meşgul tuttu; kurtarma anahtarı "
                                    "henüz kaydedilmemiş sayılıyor. Kasanın kilidini bir sonraki açışınızda yeniden "
                                    "gösterilir."),
                        true);
                } else if (!confirmed) {
                    m_context.logger()->warn("Dropped a pending recovery key whose keyslot has changed", "security");
                    m_context.showToast(
                        m_context.t("This recovery key no longer opens the vault. Make a new recovery key in "
                                    "Settings.",
                                    "Bu kurtarma anahtarı kasayı artık açmıyor. Ayarlar'dan yeni bir kurtarma "
                                    "anahtarı üretin."),
                        true);
                }
            });
        });
    }
    wipeGeneratedRecoveryKey();
}

// ---- Fingerprint unlock.

void KeloStudioSession::unlockWithTouchID()
{
    if (!m_unlockMethods->touchIDAvailable()) {
        setLockErrorMessage(m_context.t("Fingerprint unlock is unavailable on this computer.",
                                        "Bu bilgisayarda parmak iziyle kilit açma kullanılamıyor."));
        return;
    }
    setLockErrorMessage(std::nullopt);
    setIsUnlocking(true);
    const Path url = m_vaultURL;
    const std::string reason =
        m_context.t("Unlock your VornKelo encrypted vault", "Şifreli VornKelo kasanızın kilidini açın");
    const std::uint64_t generation = beginUnlockGeneration();
    // The check blocks until the user answers, so it never runs on this thread.
    m_context.runInBackground([this, biometric = m_context.biometric(), url, reason, generation]() {
        try {
            auto password =
                std::make_shared<VornSecureBuffer>(biometric->authenticateAndRetrieveBiometricPassword(url, reason));
            m_context.postToSelf([this, password, url, generation]() {
                if (generation != m_sessionGeneration || m_vaultURL != url) {
                    return;
                }
                unlockVault(password->view());
            });
        } catch (...) {
            postUnlockFailure(std::current_exception(), generation, {});
        }
    });
}

void KeloStudioSession::enrollTouchID(std::string_view masterPassword, ResultCallback onResult)
{
    if (!m_isUnlocked || masterPassword.empty()) {
        onResult(false, m_context.t("Enter your current master password.", "Mevcut ana parolanızı girin."));
        return;
    }
    const Path url = m_vaultURL;
    auto password = std::make_shared<VornSecureBuffer>(masterPassword);
    // In the file's order: after a password change asked for before, whose new password is then the one that opens
    // the file; a retired one is never stored.
    m_context.vaultStore()->vaultFile(url)->post(
        [this, store = m_context.vaultStore(), biometric = m_context.biometric(), url, password, onResult]() {
            try {
                (void)store->loadVault(url, password->view());
                biometric->storeBiometricMasterPassword(password->view(), url);
                m_context.postToSelf([this, url, onResult]() {
                    KeloSettings updated = m_context.settings();
                    updated.enableTouchID = true;
                    m_settingsAndLinks.setSettings(std::move(updated));
                    if (m_vaultURL == url) {
                        m_unlockMethods->setTouchIDEnrolledForVault(true);
                    }
                    m_settingsAndLinks.persistSettings();
                    m_context.showToast(m_context.t("Fingerprint unlock enabled for this vault",
                                                    "Bu kasa için parmak iziyle kilit açma etkinleştirildi"),
                                        false);
                    onResult(true, std::nullopt);
                });
            } catch (...) {
                m_context.postFailure(std::current_exception(), onResult);
            }
        });
}

void KeloStudioSession::disableTouchID()
{
    const Path url = m_vaultURL;
    KeloSettings updated = m_context.settings();
    updated.enableTouchID = false;
    m_settingsAndLinks.setSettings(std::move(updated));
    m_unlockMethods->setTouchIDEnrolledForVault(false);
    m_settingsAndLinks.persistSettings();
    m_context.runInBackground([this, biometric = m_context.biometric(), url]() {
        biometric->removeBiometricMasterPassword(url);
        // The keyring answers nothing about a removal: ask it whether the item is really gone.
        const bool removed = !biometric->hasBiometricCredentialNonBlocking(url);
        m_context.postToSelf([this, removed]() {
            if (removed) {
                m_context.showToast(m_context.t("Fingerprint unlock disabled & keyring entry removed",
                                                "Parmak iziyle kilit açma kapatıldı ve anahtarlık kaydı silindi"),
                                    false);
            } else {
                m_context.showToast(
                    m_context.t("Fingerprint unlock is off, but its keyring entry could not be removed.",
                                "Parmak iziyle kilit açma kapatıldı, ancak anahtarlık kaydı silinemedi."),
                    true);
            }
        });
    });
}
