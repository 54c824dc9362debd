#include "kelo/app/viewmodels/KeloStudioSession.h"

#include <utility>

#include <QtCore/QPointer>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"

// The vault file is shared with other instances of the program, sync tools and restored backups. A save the store
// refused because the file changed keeps the user's change in memory and asks what to do; while nothing waits
// unsaved, a change on disk is simply taken in.

namespace {

[[nodiscard]] bool isZeroizedKeyError(const std::exception_ptr& error)
{
    return KeloErrorText::isCase<VaultCryptoError>(error, VaultCryptoError::Case::sessionKeyZeroized);
}

[[nodiscard]] bool isVaultChangedError(const std::exception_ptr& error)
{
    return KeloErrorText::isCase<VaultStoreError>(error, VaultStoreError::Case::vaultChangedOnDisk);
}

// The file is no longer sealed under the session's key: its password changed.
[[nodiscard]] bool isWrongKeyError(const std::exception_ptr& error)
{
    return KeloErrorText::isCase<VaultCryptoError>(error, VaultCryptoError::Case::authenticationFailed);
}

} // namespace

std::string KeloStudioSession::vaultChangedMessage() const
{
    return m_context.describe(std::make_exception_ptr(VaultStoreError::vaultChangedOnDisk(m_vaultURL)));
}

void KeloStudioSession::setVaultConflict(std::optional<VaultConflict> conflict)
{
    m_vaultConflict = std::move(conflict);
    emit vaultConflictChanged();
}

void KeloStudioSession::setHasUnsavedChange(bool value)
{
    if (m_vaultFile) {
        m_vaultFile->setHasUnsavedChange(value);
    }
    publish(m_hasUnsavedChange, value, &KeloStudioSession::unsavedChangeChanged);
}

void KeloStudioSession::startDiskCheck()
{
    QPointer<KeloStudioSession> self(this);
    m_diskCheckTimer = m_context.ports().timers->scheduleRepeating(diskCheckInterval, [self]() {
        if (self) {
            self->checkVaultFileOnDisk();
        }
    });
}

void KeloStudioSession::saveFinished(const std::exception_ptr& error, std::uint64_t generation, std::uint64_t ticket)
{
    --m_savesInFlight;
    const bool thisSession = generation == m_sessionGeneration;
    if (!error) {
        if (thisSession) {
            m_items.pendingChangesSaved(ticket);
            setHasUnsavedChange(false);
        }
        return;
    }
    // Only a rotation or recovery wipes a key while saves under it may still be queued; the rotation saves the
    // document again with the new key, also when a lock takes its outcome in.
    if (isZeroizedKeyError(error)) {
        return;
    }
    if (isVaultChangedError(error)) {
        m_context.showToast(vaultChangedMessage(), true);
        if (thisSession) {
            setHasUnsavedChange(true);
            raiseVaultConflict(generation);
        }
        return;
    }
    // The change stays in memory and is marked unsaved: a change on disk found meanwhile never replaces it.
    if (thisSession) {
        setHasUnsavedChange(true);
    }
    m_context.showToast(describeSaveFailure(error), true);
    // Still only in memory: marked, so that the window says so and no look at the disk reloads over it.
    if (thisSession) {
        setHasUnsavedChange(true);
    }
}

void KeloStudioSession::raiseVaultConflict(std::uint64_t generation)
{
    const std::shared_ptr<VaultSessionKey> key = m_sessionKey;
    if (!key) {
        return;
    }
    m_context.runInBackground([this, store = m_context.vaultStore(), key, url = m_vaultURL, generation]() {
        // Whether the user's version may be sealed beside it: only under the secret the file on disk uses.
        const bool opensWithKey = store->isSealedUnder(url, *key);
        m_context.postToSelf([this, opensWithKey, generation]() {
            if (generation != m_sessionGeneration || !m_hasUnsavedChange) {
                return;
            }
            setVaultConflict(VaultConflict{vaultChangedMessage(), opensWithKey});
        });
    });
}

void KeloStudioSession::dismissVaultConflict()
{
    setVaultConflict(std::nullopt);
}

void KeloStudioSession::lockForChangedPassword()
{
    const std::string message =
        vaultChangedMessage() + ". " +
        m_context.t("Its master password has changed: unlock it with the current one.",
                    "Ana parolası değişti: geçerli ana parolayla kilidini açın.");
    lockVault(std::string("vault file changed by another program"));
    setLockErrorMessage(message);
}

void KeloStudioSession::takeInFileOnDisk(VaultStore::ReadBack readBack, std::uint64_t generation, bool asked,
                                         std::uint64_t revision, std::optional<std::string> toast)
{
    if (generation != m_sessionGeneration || !m_sessionKey) {
        return;
    }
    // Picked up unasked: only while nothing was changed here since the look began.
    if (!asked && (m_items.documentRevision() != revision || m_savesInFlight > 0 || m_hasUnsavedChange)) {
        return;
    }
    m_context.vaultStore()->rememberStamp(m_vaultURL, readBack.stamp);
    setHasUnsavedChange(false);
    setVaultConflict(std::nullopt);
    const std::optional<VornUUID> selected = m_items.selectedItemID();
    m_items.setDocument(std::move(readBack.document));
    m_items.recomputeAllCaches();
    if (!selected || !m_items.selectedItem()) {
        m_items.selectFirstFilteredItem();
    }
    emit saved();
    if (toast) {
        m_context.showToast(std::move(*toast), false);
    }
    m_context.logger()->info("Took in the vault file as another program left it", "vault");
}

void KeloStudioSession::reloadVaultFromDisk()
{
    if (!m_sessionKey) {
        return;
    }
    if (m_vaultConflict && !m_vaultConflict->canKeepCopy) {
        lockForChangedPassword();
        return;
    }
    m_context.touchActivity();
    if (m_hasUnsavedChange) {
        // The change is carried onto the file as it is, not dropped.
        mergeWithFileOnDisk(std::nullopt);
        return;
    }
    const std::uint64_t generation = m_sessionGeneration;
    const std::uint64_t revision = m_items.documentRevision();
    const std::string name = m_vaultURL.filename().string();
    const std::string toast =
        m_context.t("Reloaded " + name + " as it is on disk.", name + " diskteki hâliyle yeniden yüklendi.");
    m_context.runInBackground([this, store = m_context.vaultStore(), key = m_sessionKey, url = m_vaultURL, generation,
                               revision, toast]() {
        try {
            auto readBack = std::make_shared<VaultStore::ReadBack>(store->readVaultWithKey(url, *key));
            m_context.postToSelf([this, readBack, generation, revision, toast]() {
                takeInFileOnDisk(std::move(*readBack), generation, true, revision, toast);
            });
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            m_context.postToSelf([this, error, generation]() {
                if (generation != m_sessionGeneration) {
                    return;
                }
                if (isWrongKeyError(error)) {
                    lockForChangedPassword();
                } else {
                    m_context.showToast(m_context.describe(error), true);
                }
            });
        }
    });
}

void KeloStudioSession::keepVersionAsCopy()
{
    if (!m_sessionKey || !m_vaultConflict || !m_vaultConflict->canKeepCopy) {
        return;
    }
    m_context.touchActivity();
    const std::uint64_t generation = m_sessionGeneration;
    const std::uint64_t revision = m_items.documentRevision();
    const std::string suffix = m_context.t(" (my version)", " (benim sürümüm)");
    m_context.runInBackground([this, store = m_context.vaultStore(), key = m_sessionKey, url = m_vaultURL,
                               document = m_documentAccess.sharedDocument(), generation, revision, suffix]() {
        VornPrivateFile::FolderWaitScope folderWaits = boundFolderWaits(generation);
        try {
            // Sealed only under the secret the file on disk still uses, decided with the copy's rename under the
            // folder's lock; otherwise the user unlocks with the current password first.
            std::filesystem::path copy;
            try {
                copy = store->saveCopyBeside(*document, *key, url, suffix);
            } catch (const VaultCryptoError& error) {
                if (error.errorCase() != VaultCryptoError::Case::authenticationFailed) {
                    throw;
                }
                m_context.postToSelf([this, generation]() {
                    endFolderWait();
                    if (generation == m_sessionGeneration) {
                        lockForChangedPassword();
                    }
                });
                return;
            }
            auto readBack = std::make_shared<VaultStore::ReadBack>(store->readVaultWithKey(url, *key));
            // Named with its folder when it lies elsewhere than the path the user chose (beside a link's target).
            const std::string copyName =
                copy.parent_path() == url.parent_path() ? copy.filename().string() : copy.string();
            m_context.postToSelf([this, readBack, generation, revision, copyName, vaultName = url.filename().string()]() {
                endFolderWait();
                takeInFileOnDisk(std::move(*readBack), generation, true, revision,
                                 m_context.t("Your version was saved as " + copyName + ". " + vaultName +
                                                 " now shows the file as it is on disk.",
                                             "Sizin sürümünüz " + copyName + " olarak kaydedildi. " + vaultName +
                                                 " artık diskteki hâlini gösteriyor."));
            });
        } catch (...) {
            m_context.postToSelf([this, error = std::current_exception(), busy = folderWaits.timedOut()]() {
                endFolderWait();
                m_context.showToast(busy ? folderBusyMessage() : m_context.describe(error), true);
            });
        }
    });
}

void KeloStudioSession::mergeWithVaultOnDisk(std::optional<std::string_view> currentPassword)
{
    if (!m_sessionKey || !m_vaultConflict) {
        return;
    }
    m_context.touchActivity();
    if (currentPassword) {
        mergeWithPassword(*currentPassword);
        return;
    }
    mergeWithFileOnDisk(std::nullopt);
}

void KeloStudioSession::checkVaultFileOnDisk()
{
    if (!m_isUnlocked || !m_sessionKey || m_savesInFlight > 0 || m_rotationInFlight || m_isCheckingDisk ||
        m_isMerging) {
        return;
    }
    if (m_hasUnsavedChange) {
        // A change held here meets the file as another program left it: merged, never taken in over it. A file
        // that needs another password waits for the user (the conflict asks for it).
        if (m_vaultConflict && !m_vaultConflict->canKeepCopy) {
            return;
        }
        m_isCheckingDisk = true;
        m_context.runInBackground([this, file = m_vaultFile, generation = m_sessionGeneration]() {
            const bool changed = file && file->hasChangedOnDisk();
            m_context.postToSelf([this, changed, generation]() {
                m_isCheckingDisk = false;
                if (changed && generation == m_sessionGeneration && m_hasUnsavedChange && m_savesInFlight == 0) {
                    mergeWithFileOnDisk(std::nullopt);
                }
            });
        });
        return;
    }
    m_isCheckingDisk = true;
    const std::uint64_t generation = m_sessionGeneration;
    const std::uint64_t revision = m_items.documentRevision();
    const std::string name = m_vaultURL.filename().string();
    const std::string toast =
        m_context.t(name + " was changed by another program and has been reloaded.",
                    name + " başka bir program tarafından değiştirildi ve yeniden yüklendi.");
    m_context.runInBackground([this, store = m_context.vaultStore(), key = m_sessionKey, url = m_vaultURL, generation,
                               revision, toast]() {
        std::shared_ptr<VaultStore::ReadBack> readBack;
        bool wrongKey = false;
        try {
            store->checkUnchanged(url);
        } catch (const VaultStoreError&) {
            try {
                readBack = std::make_shared<VaultStore::ReadBack>(store->readVaultWithKey(url, *key));
            } catch (...) {
                // Gone or damaged: the session keeps what it holds, and a save writes it back.
                wrongKey = isWrongKeyError(std::current_exception());
            }
        } catch (...) {
        }
        m_context.postToSelf([this, readBack, wrongKey, generation, revision, toast]() {
            m_isCheckingDisk = false;
            if (readBack) {
                takeInFileOnDisk(std::move(*readBack), generation, false, revision, toast);
            } else if (wrongKey && generation == m_sessionGeneration && m_items.documentRevision() == revision &&
                       m_savesInFlight == 0 && !m_hasUnsavedChange) {
                if (m_pendingDraftProbe && m_pendingDraftProbe()) {
                    // The editor's draft would go with a lock: the user is asked, as after a refused save.
                    if (!m_vaultConflict) {
                        setVaultConflict(VaultConflict{vaultChangedMessage(), false});
                    }
                } else {
                    lockForChangedPassword();
                }
            }
        });
    });
}
