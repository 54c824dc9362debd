#include "kelo/app/viewmodels/KeloStudioSession.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include <QtCore/QPointer>

#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"

// The vault file is shared with other instances of the program, sync tools and restored backups. A save the store
// refused because the file changed keeps the user's change in memory and asks what to do; while nothing waits
// unsaved, a change on disk is simply taken in.

namespace {

// Whether the error is this case of this error enumeration.
template <typename Error>
[[nodiscard]] bool isCase(const std::exception_ptr& error, typename Error::Case wanted)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.errorCase() == wanted;
    } catch (...) {
        return false;
    }
}

[[nodiscard]] bool isZeroizedKeyError(const std::exception_ptr& error)
{
    return isCase<VaultCryptoError>(error, VaultCryptoError::Case::sessionKeyZeroized);
}

[[nodiscard]] bool isVaultChangedError(const std::exception_ptr& error)
{
    return isCase<VaultStoreError>(error, VaultStoreError::Case::vaultChangedOnDisk);
}

// The file is no longer sealed under the session's key: its password changed.
[[nodiscard]] bool isWrongKeyError(const std::exception_ptr& error)
{
    return isCase<VaultCryptoError>(error, VaultCryptoError::Case::authenticationFailed);
}

// "<vault name><suffix>.vornvault", then "<vault name><suffix> 2.vornvault" and on: a plain new name beside the
// vault, claimed empty and exclusively (no link followed), so nothing that is there is ever written over.
[[nodiscard]] std::filesystem::path claimCopyBeside(const std::filesystem::path& vault, const std::string& suffix)
{
    constexpr int maximumTries = 1000;
    const std::string stem = vault.stem().string() + suffix;
    const std::string extension = vault.extension().string();
    for (int n = 1; n <= maximumTries; ++n) {
        const std::filesystem::path candidate =
            vault.parent_path() / (stem + (n == 1 ? std::string() : " " + std::to_string(n)) + extension);
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            return candidate;
        }
        if (errno != EEXIST && errno != ELOOP) {
            throw VornPrivateFile::FileError(candidate, "create", errno);
        }
    }
    throw VornPrivateFile::FileError(vault.parent_path() / (stem + extension), "create", EEXIST);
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
    if (m_hasUnsavedChange != value) {
        m_hasUnsavedChange = value;
        emit unsavedChangeChanged();
    }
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

void KeloStudioSession::saveFinished(const std::exception_ptr& error, std::uint64_t generation)
{
    --m_savesInFlight;
    const bool thisSession = generation == m_sessionGeneration;
    if (!error) {
        if (thisSession) {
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
    const std::uint64_t generation = m_sessionGeneration;
    const std::uint64_t revision = m_items.documentRevision();
    const std::string name = m_vaultURL.filename().string();
    const std::string toast = m_context.t("Reloaded " + name + " as it is on disk. Apply your change again.",
                                          name + " diskteki hâliyle yeniden yüklendi. Değişikliğinizi yeniden yapın.");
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
        try {
            // Sealed only under the secret the file on disk still uses; otherwise the user unlocks with the
            // current password first.
            if (!store->isSealedUnder(url, *key)) {
                m_context.postToSelf([this, generation]() {
                    if (generation == m_sessionGeneration) {
                        lockForChangedPassword();
                    }
                });
                return;
            }
            const std::filesystem::path copy = claimCopyBeside(url, suffix);
            try {
                store->saveVault(*document, *key, copy, false);
            } catch (...) {
                std::error_code ignored;
                std::filesystem::remove(copy, ignored);
                throw;
            }
            auto readBack = std::make_shared<VaultStore::ReadBack>(store->readVaultWithKey(url, *key));
            const std::string copyName = copy.filename().string();
            m_context.postToSelf([this, readBack, generation, revision, copyName, vaultName = url.filename().string()]() {
                takeInFileOnDisk(std::move(*readBack), generation, true, revision,
                                 m_context.t("Your version was saved as " + copyName + ". " + vaultName +
                                                 " now shows the file as it is on disk.",
                                             "Sizin sürümünüz " + copyName + " olarak kaydedildi. " + vaultName +
                                                 " artık diskteki hâlini gösteriyor."));
            });
        } catch (...) {
            m_context.postFailure(std::current_exception(), [this](bool, std::optional<std::string> message) {
                if (message) {
                    m_context.showToast(*message, true);
                }
            });
        }
    });
}

void KeloStudioSession::mergeWithVaultOnDisk(std::optional<std::string_view> currentPassword)
{
    if (!m_sessionKey || !m_vaultConflict) {
        return;
    }
    // Until the session carries its changes onto the file item by item, the change is kept whole beside the file,
    // sealed under the secret the file uses now.
    if (!currentPassword) {
        keepVersionAsCopy();
        return;
    }
    m_context.touchActivity();
    const std::uint64_t generation = m_sessionGeneration;
    auto password = std::make_shared<VornSecureBuffer>(*currentPassword);
    m_context.runInBackground([this, store = m_context.vaultStore(), url = m_vaultURL, generation, password]() {
        try {
            auto opened = std::make_shared<VaultCryptoEngine::DocumentOpenResult>(
                store->loadVaultWithSessionKey(url, password->view()));
            m_context.postToSelf([this, opened, generation]() {
                if (generation != m_sessionGeneration || !m_sessionKey) {
                    retireKey(opened->sessionKey);
                    return;
                }
                // The file's current secret: the old key is retired, and every later write uses this one.
                retireKey(m_sessionKey);
                m_sessionKey = opened->sessionKey;
                setVaultConflict(VaultConflict{vaultChangedMessage(), true});
                keepVersionAsCopy();
            });
        } catch (...) {
            m_context.postFailure(std::current_exception(), [this](bool, std::optional<std::string> message) {
                if (message) {
                    m_context.showToast(*message, true);
                }
            });
        }
    });
}

void KeloStudioSession::checkVaultFileOnDisk()
{
    if (!m_isUnlocked || !m_sessionKey || m_hasUnsavedChange || m_savesInFlight > 0 || m_rotationInFlight ||
        m_isCheckingDisk) {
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
