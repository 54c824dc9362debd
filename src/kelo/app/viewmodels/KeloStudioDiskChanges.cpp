#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"

#include <utility>

#include <QtCore/QPointer>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"

// The vault file is shared with other instances of the program, sync tools and restored backups. While nothing
// waits unsaved, a change on disk is simply taken in; a change held here is carried onto the file as it is now,
// item by item, or kept as a copy beside it when the user says so. Nothing either side holds is dropped.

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

// Where the path leads and that file's place and times, not its bytes: a stat, cheap enough for each look. Another
// program's write changes them.
[[nodiscard]] std::optional<VaultFileStamp> placeAndTimes(const VaultFile::Path& path)
{
    try {
        return VaultFileStamp::withDigest(path, VaultFileStamp::Digest{});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

KeloStudioDiskChanges::KeloStudioDiskChanges(KeloStudioSession& session) : m_session(session) {}

KeloStudioDiskChanges::~KeloStudioDiskChanges() = default;

// ---- The session's calls.

void KeloStudioDiskChanges::begin(std::shared_ptr<VaultFile> file)
{
    m_vaultFile = std::move(file);
    // Every step of an earlier session was queued before this session's open, which read what they left.
    m_basis = m_vaultFile ? m_vaultFile->newBasis() : 0;
    forgetMerges();
    setHasUnsavedChange(false);
    setVaultConflict(std::nullopt);
    QPointer<KeloStudioDiskChanges> self(this);
    m_diskCheckTimer = m_session.m_context.ports().timers->scheduleRepeating(diskCheckInterval, [self]() {
        if (self) {
            self->checkVaultFileOnDisk();
        }
    });
}

void KeloStudioDiskChanges::end()
{
    m_diskCheckTimer.reset();
    setHasUnsavedChange(false);
    m_passwordAfterMerge.reset();
    m_vaultFile.reset();
    m_saveDeferred = false;
    m_basis = 0;
    m_mergeLedger.reset();
    setVaultConflict(std::nullopt);
    m_decidedLater.reset();
}

void KeloStudioDiskChanges::setHasUnsavedChange(bool value)
{
    if (m_vaultFile) {
        m_vaultFile->setHasUnsavedChange(value);
    }
    KeloStudioContext::publish(*this, m_hasUnsavedChange, value, &KeloStudioDiskChanges::unsavedChangeChanged);
}

void KeloStudioDiskChanges::discardChange(const std::function<void()>& lock)
{
    setHasUnsavedChange(false);
    m_isDiscardingChange = true;
    lock();
    m_isDiscardingChange = false;
}

void KeloStudioDiskChanges::setVaultConflict(std::optional<VaultConflict> conflict)
{
    if (conflict) {
        m_decidedLater.reset();
    }
    m_vaultConflict = std::move(conflict);
    emit vaultConflictChanged();
}

bool KeloStudioDiskChanges::saveMayStart()
{
    // Written once the merge under way has taken the file in: a document edited meanwhile is merged again. Until
    // then the change is held like a refused one: a lock meanwhile writes it.
    if (m_isMerging) {
        m_saveDeferred = true;
        return false;
    }
    return true;
}

std::string KeloStudioDiskChanges::vaultChangedMessage() const
{
    return m_session.m_context.describe(
        std::make_exception_ptr(VaultStoreError::vaultChangedOnDisk(m_session.m_vaultURL)));
}

void KeloStudioDiskChanges::saveFinished(const std::exception_ptr& error, std::uint64_t generation,
                                         std::uint64_t ticket)
{
    --m_savesInFlight;
    if (error) {
        ++m_saveFailuresSeen;
    }
    KeloStudioContext& context = m_session.m_context;
    const bool thisSession = generation == m_session.m_sessionGeneration;
    if (!error) {
        if (thisSession) {
            m_session.m_items.pendingChangesSaved(ticket);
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
        if (!thisSession) {
            context.showToast(vaultChangedMessage(), true);
            return;
        }
        setHasUnsavedChange(true);
        carryRefusedChange(generation);
        return;
    }
    // Still only in memory: marked, so that the window says so and no look at the disk reloads over it.
    if (thisSession) {
        setHasUnsavedChange(true);
    } else if (KeloErrorText::isFolderWaitError(error)) {
        // Let go of at the lock, its change kept sealed: the lock's own write says what became of it.
        return;
    }
    context.showToast(m_session.describeSaveFailure(error), true);
}

void KeloStudioDiskChanges::carryRefusedChange(std::uint64_t generation)
{
    if (m_isMerging) {
        // The merge under way took the document after this save was asked for: it carries the change, and runs
        // again for an edit made since it began.
        return;
    }
    if (m_session.m_rotationInFlight) {
        // The key the merge would carry it under is being retired: the rotation saves the document again, and the
        // look merges it onto what the rotation left.
        m_session.m_context.showToast(vaultChangedMessage(), true);
        raiseVaultConflict(generation);
        return;
    }
    // At once, in the file's queue after the saves asked for before: what the user waits for is about one read
    // and one save. Said by the merge's own toast, or asked about when the file needs another password.
    mergeWithFileOnDisk(std::nullopt, nullptr, true);
}

// ---- The question and its answers.

void KeloStudioDiskChanges::raiseVaultConflict(std::uint64_t generation)
{
    const std::shared_ptr<VaultSessionKey> key = m_session.m_sessionKey;
    if (!key || !m_vaultFile) {
        return;
    }
    KeloStudioContext& context = m_session.m_context;
    context.runInBackground([this, &context, store = context.vaultStore(), file = m_vaultFile, key, generation]() {
        // Whether the user's version may be sealed beside it: only under the secret the file on disk uses.
        const bool opensWithKey = file->opensWith(*store, *key);
        context.postToSelf([this, opensWithKey, generation]() {
            if (generation != m_session.m_sessionGeneration || !m_hasUnsavedChange) {
                return;
            }
            setVaultConflict(VaultConflict{vaultChangedMessage(), opensWithKey});
        });
    });
}

void KeloStudioDiskChanges::dismissVaultConflict()
{
    const bool asked = m_vaultConflict.has_value();
    setVaultConflict(std::nullopt);
    if (asked && m_vaultFile) {
        m_decidedLater = DecidedLater{placeAndTimes(m_vaultFile->path())};
    }
}

void KeloStudioDiskChanges::askForCurrentPassword()
{
    setVaultConflict(VaultConflict{vaultChangedMessage(), false});
}

void KeloStudioDiskChanges::lockForChangedPassword()
{
    const std::string message =
        vaultChangedMessage() + ". " +
        m_session.m_context.t("Its master password has changed: unlock it with the current one.",
                              "Ana parolası değişti: geçerli ana parolayla kilidini açın.");
    m_session.lockVault(std::string("vault file changed by another program"));
    m_session.setLockErrorMessage(message);
}

bool KeloStudioDiskChanges::takeInFileOnDisk(VaultFile::ReadBack readBack, std::uint64_t generation, bool asked,
                                             std::uint64_t revision, std::optional<std::string> toast)
{
    KeloStudioItems& items = m_session.m_items;
    if (generation != m_session.m_sessionGeneration || !m_session.m_sessionKey || !m_vaultFile) {
        return false;
    }
    // Never over an edit made since it was asked for, asked or not: that edit is in no file yet. Picked up
    // unasked: only while nothing else waits to be written either.
    if (items.documentRevision() != revision || (!asked && (m_savesInFlight > 0 || m_hasUnsavedChange))) {
        return false;
    }
    m_vaultFile->remember(readBack.stamp);
    m_basis = m_vaultFile->newBasis();
    forgetMerges();
    setHasUnsavedChange(false);
    setVaultConflict(std::nullopt);
    const std::optional<VornUUID> selected = items.selectedItemID();
    items.setDocument(std::move(readBack.document));
    items.recomputeAllCaches();
    if (!selected || !items.selectedItem()) {
        items.selectFirstFilteredItem();
    }
    emit m_session.saved();
    if (toast) {
        m_session.m_context.showToast(std::move(*toast), false);
    }
    m_session.m_context.logger()->info("Took in the vault file as another program left it", "vault");
    return true;
}

void KeloStudioDiskChanges::reloadVaultFromDisk()
{
    KeloStudioContext& context = m_session.m_context;
    if (!m_session.m_sessionKey || !m_vaultFile) {
        return;
    }
    if (m_vaultConflict && !m_vaultConflict->canKeepCopy) {
        if (m_hasUnsavedChange) {
            // The user is there: a change no write can take is asked about (the current password), never locked
            // away.
            askForCurrentPassword();
            return;
        }
        lockForChangedPassword();
        return;
    }
    context.touchActivity();
    if (m_hasUnsavedChange) {
        // The change is carried onto the file as it is, not dropped.
        mergeWithFileOnDisk(std::nullopt);
        return;
    }
    const std::uint64_t generation = m_session.m_sessionGeneration;
    const std::uint64_t revision = m_session.m_items.documentRevision();
    const std::string name = m_session.m_vaultURL.filename().string();
    const std::string toast =
        context.t("Reloaded " + name + " as it is on disk.", name + " diskteki hâliyle yeniden yüklendi.");
    m_vaultFile->post([this, &context, store = context.vaultStore(), key = m_session.m_sessionKey,
                       url = m_session.m_vaultURL, generation, revision, toast, cut = m_session.m_waitCut]() {
        const VornPrivateFile::FolderWaitScope waits(VornPrivateFile::defaultFolderWait, {}, cut);
        try {
            VaultFile::reach(url, VaultFile::Step::look, VaultFile::Point::read);
            auto readBack = std::make_shared<VaultFile::ReadBack>(store->readVaultWithKey(url, *key));
            context.postToSelf([this, readBack, generation, revision, toast]() {
                takeInFileOnDisk(std::move(*readBack), generation, true, revision, toast);
            });
        } catch (...) {
            context.postToSelf([this, &context, error = std::current_exception(), generation]() {
                if (generation != m_session.m_sessionGeneration) {
                    return;
                }
                if (isWrongKeyError(error)) {
                    lockForChangedPassword();
                } else {
                    context.showToast(context.describe(error), true);
                }
            });
        }
    });
}

void KeloStudioDiskChanges::keepVersionAsCopy()
{
    KeloStudioContext& context = m_session.m_context;
    // A merge under way is carrying the change: its outcome says where it went, and a copy beside it would meet
    // a change no longer held.
    if (!m_session.m_sessionKey || !m_vaultFile || !m_vaultConflict || !m_vaultConflict->canKeepCopy || m_isMerging) {
        return;
    }
    context.touchActivity();
    const std::uint64_t generation = m_session.m_sessionGeneration;
    const std::uint64_t revision = m_session.m_items.documentRevision();
    const std::string suffix = context.copySuffix();
    m_vaultFile->post([this, &context, store = context.vaultStore(), file = m_vaultFile,
                       key = m_session.m_sessionKey, document = m_session.m_documentAccess.sharedDocument(),
                       generation, revision, suffix, cut = m_session.m_waitCut]() {
        VornPrivateFile::FolderWaitScope folderWaits = m_session.boundFolderWaits(generation, cut);
        try {
            VaultFile::reach(file->path(), VaultFile::Step::copy, VaultFile::Point::write);
            auto kept = std::make_shared<std::optional<VaultFile::KeptCopy>>(
                file->keepCopy(*store, *document, *key, suffix));
            const VaultFile::Path& url = file->path();
            context.postToSelf([this, &context, kept, generation, revision, url]() {
                m_session.endFolderWait();
                if (!kept->has_value()) {
                    // The file was given another password meanwhile: nothing was written. The user asked for the
                    // copy and is there to answer: the change is asked about with the current password.
                    if (generation == m_session.m_sessionGeneration) {
                        if (m_hasUnsavedChange) {
                            askForCurrentPassword();
                        } else {
                            lockForChangedPassword();
                        }
                    }
                    return;
                }
                // Named with its folder when it lies elsewhere than the path the user chose (beside a link's target).
                const VaultFile::Path& copy = (*kept)->copy;
                const std::string copyName =
                    copy.parent_path() == url.parent_path() ? copy.filename().string() : copy.string();
                const std::string vaultName = url.filename().string();
                const bool shown = takeInFileOnDisk(std::move((*kept)->readBack), generation, true, revision,
                                                    context.t("Your version was saved as " + copyName + ". " +
                                                                  vaultName + " now shows the file as it is on disk.",
                                                              "Sizin sürümünüz " + copyName + " olarak kaydedildi. " +
                                                                  vaultName + " artık diskteki hâlini gösteriyor."));
                if (!shown && generation == m_session.m_sessionGeneration) {
                    // Edited while the copy was written: the edit is in no file yet, so the session keeps its
                    // document, the change still held, and the next save or lock carries it.
                    context.showToast(context.t("Your version was saved as " + copyName + ".",
                                                "Sizin sürümünüz " + copyName + " olarak kaydedildi."),
                                      false);
                }
            });
        } catch (...) {
            context.postToSelf([this, &context, error = std::current_exception(), busy = folderWaits.timedOut()]() {
                m_session.endFolderWait();
                context.showToast(busy ? m_session.folderBusyMessage() : context.describe(error), true);
            });
        }
    });
}

void KeloStudioDiskChanges::mergeWithVaultOnDisk(std::optional<std::string_view> currentPassword)
{
    if (!m_session.m_sessionKey || !m_vaultConflict) {
        return;
    }
    m_session.m_context.touchActivity();
    if (currentPassword) {
        mergeWithPassword(*currentPassword);
        return;
    }
    mergeWithFileOnDisk(std::nullopt);
}

void KeloStudioDiskChanges::mergeWithPassword(std::string_view password)
{
    if (password.empty()) {
        return;
    }
    m_session.m_context.touchActivity();
    mergeWithFileOnDisk(password);
}

// ---- The periodic look.

void KeloStudioDiskChanges::checkVaultFileOnDisk()
{
    KeloStudioSession& session = m_session;
    if (!session.m_isUnlocked || !session.m_sessionKey || !m_vaultFile || m_savesInFlight > 0 ||
        session.m_rotationInFlight || m_isCheckingDisk || m_isMerging) {
        return;
    }
    if (session.m_keptChangesLeft) {
        // What the unlock could not take in is tried again in the look's place: it reads the file too.
        session.takeInKeptChanges();
        return;
    }
    // A file that needs another password waits for the user while a change is held: the question asks for it.
    if (m_hasUnsavedChange && m_vaultConflict && !m_vaultConflict->canKeepCopy) {
        return;
    }
    m_isCheckingDisk = true;
    KeloStudioContext& context = session.m_context;
    const std::uint64_t generation = session.m_sessionGeneration;
    const std::uint64_t revision = session.m_items.documentRevision();
    const std::string name = session.m_vaultURL.filename().string();
    const std::string toast = context.t(name + " was changed by another program and has been reloaded.",
                                        name + " başka bir program tarafından değiştirildi ve yeniden yüklendi.");
    m_vaultFile->post([this, &context, store = context.vaultStore(), file = m_vaultFile, key = session.m_sessionKey,
                       generation, revision, toast, basis = m_basis]() {
        auto look = std::make_shared<VaultFile::Look>(file->look(*store, *key, basis));
        context.postToSelf([this, look, generation, revision, toast]() {
            m_isCheckingDisk = false;
            applyLook(*look, generation, revision, toast);
        });
    });
}

void KeloStudioDiskChanges::applyLook(VaultFile::Look& look, std::uint64_t generation, std::uint64_t revision,
                                      const std::string& toast)
{
    if (generation != m_session.m_sessionGeneration) {
        return;
    }
    const VaultFile::Held held = m_hasUnsavedChange                             ? VaultFile::Held::change
                                 : m_pendingDraftProbe && m_pendingDraftProbe() ? VaultFile::Held::draft
                                                                                : VaultFile::Held::nothing;
    // Decided on what is held now, not when the look began: an edit or a save meanwhile is never overwritten.
    const bool untouched = m_session.m_items.documentRevision() == revision && m_savesInFlight == 0;
    switch (VaultFile::decide(look.found, held)) {
    case VaultFile::Action::nothing:
        return;
    case VaultFile::Action::reload:
        takeInFileOnDisk(std::move(*look.readBack), generation, false, revision, toast);
        return;
    case VaultFile::Action::merge:
        if (m_savesInFlight == 0) {
            mergeWithFileOnDisk(std::nullopt, look.readBack ? std::make_shared<VaultFile::ReadBack>(
                                                                  std::move(*look.readBack))
                                                            : nullptr);
        }
        return;
    case VaultFile::Action::askForPassword:
        // What is held would go with a lock: the user is asked, as after a refused save.
        if ((untouched || held == VaultFile::Held::change) && (!m_vaultConflict || m_vaultConflict->canKeepCopy) &&
            (!m_decidedLater || m_decidedLater->file != placeAndTimes(m_vaultFile->path()))) {
            // After "Decide Later", only once the file changed since.
            setVaultConflict(VaultConflict{vaultChangedMessage(), false});
        }
        return;
    case VaultFile::Action::lockForPassword:
        if (untouched) {
            lockForChangedPassword();
        }
        return;
    }
}
