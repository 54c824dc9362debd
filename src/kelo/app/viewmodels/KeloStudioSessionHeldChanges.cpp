#include "kelo/app/viewmodels/KeloStudioSession.h"

#include <malloc.h>

#include <algorithm>
#include <utility>

#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/utilities/VornVisibleText.h"

// A change the session holds that no save wrote (refused because another program changed the file, or failed)
// is the user's: a lock writes it before the key is wiped, into the vault or, where the vault cannot take it, into
// a copy beside it. Only where nothing can be written under the secret the file uses now (its password changed
// elsewhere) is it dropped, and the next unlock says which items' changes were lost and why.

namespace {

// Hands the pages of what a session freed back to the system: without it the allocator keeps them for reuse, and
// a locked process stays as large as an unlocked one.
void releaseFreedMemory() noexcept
{
    ::malloc_trim(0);
}

} // namespace

std::string KeloStudioSession::quotedList(const std::vector<std::string>& titles, std::size_t shown,
                                          std::string_view more)
{
    std::string list;
    for (std::size_t index = 0; index < titles.size() && index < shown; ++index) {
        if (index > 0) {
            list += ", ";
        }
        list += "“" + VornVisibleText::line(titles[index]) + "”";
    }
    if (titles.size() > shown) {
        list += " " + std::string(more) + " " + std::to_string(titles.size() - shown);
    }
    return list;
}

// ---- Locks.

void KeloStudioSession::announceLock()
{
    // The listeners take what the session would otherwise lose (an editor's draft) once; a second call finds
    // nothing left to take.
    if (m_sessionKey) {
        emit aboutToLock();
    }
}

void KeloStudioSession::lockVault(std::optional<std::string> reason)
{
    settleHeldChange(EndedBy::nobody, std::move(reason));
}

bool KeloStudioSession::settleHeldChange(EndedBy by, std::optional<std::string> reason,
                                         std::optional<Replacement> replacement, std::function<void()> keyWiped)
{
    if (replacement) {
        // The session goes on under the new key. The re-sealed document is the file as the session last knew it;
        // a change the session holds beyond it (a save refused or failed before, an edit or save meanwhile) is
        // kept and written under the new key, never dropped for the file's older state.
        const bool holdsChange = m_diskChanges->holdsUnsavedChange() || m_diskChanges->savesInFlight() > 0 ||
                                 m_items.documentRevision() != replacement->revision;
        if (m_sessionKey != replacement->resealed->sessionKey) {
            retireKey(m_sessionKey);
        }
        m_sessionKey = replacement->resealed->sessionKey;
        if (!holdsChange) {
            m_items.setDocument(std::move(replacement->resealed->document));
            m_diskChanges->forgetMerges();
            // The re-sealed document is the file as it is: what was taken in before it was re-sealed included.
            if (const std::shared_ptr<VaultFile>& file = m_diskChanges->file()) {
                m_diskChanges->m_basis = file->basis();
            }
        }
        return holdsChange;
    }
    if (by == EndedBy::person && m_lockNeedsAnswer) {
        return false; // the user is still being asked: their answer ends the session, or keeps it
    }
    // An open editor's draft is put into the document (or noted) before the held change is taken. The user's
    // own answer (a person's lock asked and was told to discard) leaves nothing to take.
    announceLock();
    // A rotation under way goes on in the file's order; what the session holds is written after it, under the key it
    // leaves, and nothing here waits for it.
    const std::shared_ptr<RotationInFlight> rotation = std::exchange(m_rotationInFlight, nullptr);
    if (rotation) {
        publish(m_isRotatingMasterPassword, false, &KeloStudioSession::isRotatingMasterPasswordChanged);
    }
    // A change of the vault's key under way decides which key a change kept now is sealed under.
    std::shared_ptr<VaultKeptChanges::KeyChange> keyChange =
        rotation ? rotation->keyChange : (m_recoveryInFlight ? m_recoveryInFlight->keyChange : nullptr);
    std::shared_ptr<const HeldChange> held = takeHeldChange();
    const std::shared_ptr<VaultFile> file = m_diskChanges->file();
    const bool keptLeft = std::exchange(m_keptChangesLeft, false);
    const std::shared_ptr<VaultDocument> vaultOf = identityOnly(m_items.document());
    const std::string suffix = m_context.copySuffix();
    // This session's waits; the next session has its own.
    const std::shared_ptr<VornPrivateFile::FolderWaitCut> cut = std::exchange(
        m_waitCut, std::make_shared<VornPrivateFile::FolderWaitCut>());
    m_astray.clear();
    if (m_keptChangeQuestion) {
        setKeptChangeQuestion(std::nullopt);
    }
    std::shared_ptr<VaultSessionKey> key = closeSession(reason);
    m_lastLockLeftChangeKept = false;
    if (key && file) {
        // Record first: the write below may wait for the folder longer than the process lives.
        auto kept = std::make_shared<KeptChange>();
        if (held) {
            *kept = keepBeforeWaiting(*held, key, keyChange);
        }
        if (!held || kept->record) {
            // Nothing the session holds is only in memory any more: its saves, merges and this write let go of the
            // vault at once rather than hold it while another process keeps the folder. What they could not write
            // is taken in from its record at the next unlock.
            cut->cut(letGoOfFolderAfterLock);
        }
        // Saves and merges asked for before the end still run with the live key, then the change they could not
        // write, in the file's order: an unlock, reset or rotation asked for after this reads what it wrote. Only
        // then is the key wiped, and the caller told.
        file->post([this, store = m_context.vaultStore(), key, held, file, rotation, kept, keptLeft, vaultOf, suffix,
                    cut, keyWiped = std::move(keyWiped)]() mutable {
            std::shared_ptr<VaultSessionKey> writeKey = key;
            if (rotation && rotation->resealed) {
                // Re-sealed under the new password, which wiped the old key: the change goes under the new one.
                writeKey = rotation->resealed->sessionKey;
            }
            std::optional<std::string> notice;
            {
                const VornPrivateFile::FolderWaitScope waits(VornPrivateFile::defaultFolderWait, {}, cut);
                try {
                    if (keptLeft && m_keptChanges) {
                        // What the unlock could not take in goes now, while the key is live.
                        static_cast<void>(takeInOwnRecords(*store, *file, writeKey, *vaultOf, suffix));
                    }
                } catch (const std::exception& error) {
                    m_context.logger()->warn(std::string("Changes kept from an earlier lock could not be written at "
                                                         "the lock; they stay kept: ") +
                                                 error.what(),
                                             "vault");
                }
                if (held) {
                    bool keepRecord = kept->record.has_value();
                    try {
                        const HeldChangeWritten written =
                            writeHeldChangeAfterSaves(*held, writeKey, file, kept->record.has_value());
                        notice = written.notice;
                        keepRecord = written.keepRecord;
                    } catch (const std::exception& error) {
                        // The record stays for the next unlock; said, never dropped.
                        m_context.logger()->error(std::string("The change could not be written at the lock: ") +
                                                      error.what(),
                                                  "vault");
                    }
                    settleKept(*kept, *held, keepRecord);
                    m_lastLockLeftChangeKept = keepRecord;
                }
            }
            key->zeroize();
            writeKey->zeroize();
            // What the step held of the vault goes before anyone hears of the end.
            held.reset();
            m_context.postToSelf([this, notice = std::move(notice), rotation, keyWiped = std::move(keyWiped)]() {
                keepNoticeForNextUnlock(notice);
                if (rotation) {
                    tellRotationAfterLock(*rotation);
                }
                if (keyWiped) {
                    keyWiped();
                }
            });
            // The saves held the last copies of the document.
            releaseFreedMemory();
        });
    } else {
        retireKey(key);
        if (keyWiped) {
            keyWiped();
        }
    }
    releaseFreedMemory();
    // Once more when the screens have let go of what they showed: what they hand to the event loop to delete goes
    // only after this returns.
    vornPostQueued(this, [] { releaseFreedMemory(); });
    return false;
}

void KeloStudioSession::tellRotationAfterLock(const RotationInFlight& rotation)
{
    endFolderWait();
    // What it wrote of earlier locks' changes is said at the next unlock.
    m_writtenByKeyChange.insert(m_writtenByKeyChange.end(), rotation.takenIn->writtenNow.begin(),
                                rotation.takenIn->writtenNow.end());
    if (rotation.resealed) {
        m_context.showToast(
            m_context.t("Master password & recovery key rotated", "Ana parola ve kurtarma anahtarı yenilendi"), false);
        m_context.logger()->info("Rotated vault master password + recovery keyslot", "security");
    } else if (rotation.error) {
        m_context.showToast(rotation.folderBusy ? folderBusyMessage() : describeKeyChangeFailure(rotation.error), true);
    }
}

void KeloStudioSession::lockVaultOnRequest(std::string reason)
{
    if (m_isUnlocked && m_sessionKey) {
        // Whoever sent it, the user is there to answer for the change the session holds.
        requestLock(std::move(reason));
        return;
    }
    if (m_isUnlocking || m_sessionKey) {
        lockVault(std::move(reason));
        return;
    }
    // A recovery under way would open a session when it ends.
    beginSessionGeneration();
    m_context.clipboardService().clearNowIfOwned();
}

void KeloStudioSession::lockVaultBeforeSleep(std::string reason, std::function<void()> keyWiped)
{
    // The saves and merges queued so far and the held change are written with the key, then it is wiped, and only
    // then may the machine sleep (`keyWiped`); the window's thread never waits for the folder meanwhile.
    settleHeldChange(EndedBy::nobody, std::move(reason), std::nullopt, std::move(keyWiped));
}

std::shared_ptr<VaultSessionKey> KeloStudioSession::closeSession(const std::optional<std::string>& reason)
{
    announceLock();
    m_autoLockTimer.reset();
    // Every result still on its way belongs to the session that ends here.
    beginSessionGeneration();
    m_diskChanges->end();
    setLockNeedsAnswer(false);
    // A quit waiting on the lock's question is not carried out by another lock.
    m_afterRequestedLock = {};
    m_unlockAfterRecovery.reset();
    endFolderWait();

    std::shared_ptr<VaultSessionKey> key = std::move(m_sessionKey);
    m_sessionKey.reset();

    m_items.setDocument(m_documentAccess.makePlaceholderDocument());
    setIsUnlocked(false);
    setIsUnlocking(false);
    m_items.setSelectedItemID(std::nullopt);
    m_items.setSearchQuery(std::string());
    setDemoPasswordBanner(std::nullopt);
    // The recovery key is shown while a session is open, never after; one not yet confirmed is read back from
    // the pending key file at the next unlock.
    wipeGeneratedRecoveryKey();
    setShowRotatePasswordSheet(false);
    m_items.recomputeAllCaches();
    m_context.clipboardService().clearNowIfOwned();
    // The sheets, the tools' results and the live tile follow; the item being edited carries its password and
    // goes with every other secret of the session.
    emit locked();
    if (reason) {
        m_context.logger()->info("Vault locked (" + *reason + ")", "security");
    }
    return key;
}

// ---- The change a lock writes.

std::shared_ptr<const KeloStudioSession::HeldChange> KeloStudioSession::takeHeldChange()
{
    if (!m_sessionKey || m_diskChanges->isDiscardingChange()) {
        return nullptr;
    }
    // Saves still on their way (the editor's draft stored just now) may yet be refused: the change is taken
    // along, and written only when one of them did not reach the disk.
    // A save that waits for a merge's outcome is as good as refused: its change is in no file yet.
    const bool onlyIfASaveFailed = !m_diskChanges->holdsUnsavedChange() && !m_diskChanges->saveDeferred();
    if (onlyIfASaveFailed && m_diskChanges->savesInFlight() == 0) {
        return nullptr;
    }
    auto held = std::make_shared<HeldChange>();
    held->onlyIfASaveFailed = onlyIfASaveFailed;
    held->failuresSeen = m_diskChanges->saveFailuresSeen();
    held->basis = m_diskChanges->basis();
    held->merges = m_diskChanges->mergeLedger();
    held->document = m_documentAccess.sharedDocument();
    held->changes = m_items.pendingChanges();
    held->titles = held->changes.touchedTitles(*held->document);
    held->copySuffix = m_context.copySuffix();
    // The file the session opened, wherever its path leads now.
    const std::shared_ptr<VaultFile>& file = m_diskChanges->file();
    const std::optional<VaultFileStamp> stamp = file ? file->stamp() : std::nullopt;
    held->keptFor = stamp && !stamp->file.empty() ? stamp->file : m_vaultURL;
    return held;
}

std::string KeloStudioSession::heldChangeNames(std::size_t shown) const
{
    return quotedList(m_items.pendingChanges().touchedTitles(m_items.document()), shown, m_context.t("and", "ve"));
}

KeloStudioSession::HeldChangeWritten KeloStudioSession::writeHeldChange(const HeldChange& held,
                                                                      const std::shared_ptr<VaultSessionKey>& key,
                                                                      const std::shared_ptr<VaultFile>& file,
                                                                      bool recordKept) const
{
    VaultFile::reach(file->path(), VaultFile::Step::lockWrite, VaultFile::Point::start);
    // Run after every merge of the session's: what they wrote is not carried again.
    const VaultDocumentChanges changes = held.merges ? held.merges->rebase(held.changes) : held.changes;
    const VaultFile::LockWrite written =
        file->writeBeforeLock(*m_context.vaultStore(), *held.document, changes, key, held.copySuffix, held.basis);
    const std::string named = held.titles.empty() ? std::string() : quotedList(held.titles, 5, m_context.t("and", "ve"));
    const std::string vault = VornVisibleText::line(file->path().filename().string());
    switch (written.where) {
    case VaultFile::LockWrite::Where::vault:
        return {};
    case VaultFile::LockWrite::Where::merged:
        if (written.report.carriedCount() == 0 && !written.report.keptBoth()) {
            return {}; // already in the vault: a merge of the session's wrote it before the lock
        }
        return {m_diskChanges->mergeReport(held.merges ? held.merges->carriedWith(written.report) : written.report,
                                           file->path())};
    case VaultFile::LockWrite::Where::copy: {
        const std::string name = VornVisibleText::line(written.copy.filename().string());
        return {m_context.t("When the vault was locked, " + vault +
                                " had been changed by another program, so your unsaved change was kept as " + name +
                                ".",
                            "Kasa kilitlenirken " + vault +
                                " başka bir program tarafından değiştirilmişti; kaydedilmemiş değişikliğiniz " +
                                name + " olarak saklandı.")};
    }
    case VaultFile::LockWrite::Where::lost:
        break;
    }
    // Nothing could be written now (a full disk, the folder held past its bound), but the file still takes the key
    // the change is kept under (kept before the wait, or now with the key the write used: a rotation's outcome is
    // known here): the next unlock takes it in.
    if (!written.passwordChanged && (recordKept || keepRecordNow(held, *key).has_value())) {
        m_context.logger()->warn("The vault's file could not take the change at the lock; it is kept and merged at "
                                 "the next unlock",
                                 "vault");
        return {std::nullopt, true};
    }
    // Named at that vault's next unlock, in this process or a later one, and never at another vault's.
    if (m_lostChangeRecorder) {
        const std::vector<LostItem> touched = touchedItems(held);
        if (!touched.empty() &&
            m_lostChangeRecorder(file->path(), *held.document, touched, KeloUnsavedDraftNotes::Reason::changeNotWritten)) {
            return {};
        }
    }
    if (written.passwordChanged) {
        return {lostChangeNotice(named, m_context.t("its master password had been changed by another program and no "
                                                    "new password was given, and nothing is ever written under the old one",
                                                    "ana parolası başka bir program tarafından değiştirilmişti ve yeni "
                                                    "parola verilmedi; eski parolayla hiçbir şey yazılmaz"))};
    }
    return {lostChangeNotice(named, m_context.describe(written.error))};
}

std::vector<KeloStudioSession::LostItem> KeloStudioSession::touchedItems(const HeldChange& held)
{
    std::vector<LostItem> touched;
    for (const VaultDocumentChanges::TouchedItem& item : held.changes.items()) {
        const auto now = std::find_if(held.document->items.begin(), held.document->items.end(),
                                      [&](const VaultItem& candidate) { return candidate.id == item.id; });
        if (now != held.document->items.end()) {
            touched.push_back(LostItem{item.id, now->kind, now->title});
        } else if (item.base) {
            touched.push_back(LostItem{item.id, item.base->kind, item.base->title});
        }
    }
    return touched;
}

KeloStudioSession::HeldChangeWritten KeloStudioSession::writeHeldChangeAfterSaves(
    const HeldChange& held, const std::shared_ptr<VaultSessionKey>& key, const std::shared_ptr<VaultFile>& file,
    bool recordKept) const
{
    if (held.onlyIfASaveFailed && !m_diskChanges->saveFailedSince(held.failuresSeen)) {
        return {}; // every save the lock waited for reached the disk
    }
    return writeHeldChange(held, key, file, recordKept);
}

std::string KeloStudioSession::lostChangeNotice(const std::string& named, const std::string& why) const
{
    if (named.empty()) {
        return m_context.t("Your unsaved change was not saved when the vault was locked: " + why + ".",
                           "Kasa kilitlenirken kaydedilmemiş değişikliğiniz kaydedilemedi: " + why + ".");
    }
    return m_context.t("Your changes to " + named + " were not saved when the vault was locked: " + why + ".",
                       "Kasa kilitlenirken " + named + " öğelerindeki değişiklikleriniz kaydedilemedi: " + why + ".");
}

void KeloStudioSession::keepNoticeForNextUnlock(std::optional<std::string> notice)
{
    if (notice) {
        m_noticeForNextUnlock = std::move(notice);
    }
}

void KeloStudioSession::showNoticeForNextUnlock()
{
    if (m_noticeForNextUnlock) {
        m_context.showToast(std::exchange(m_noticeForNextUnlock, std::nullopt).value(), true);
    }
}

bool KeloStudioSession::fileTakesChange() const
{
    if (!m_sessionKey) {
        return false;
    }
    const std::shared_ptr<VaultFile>& file = m_diskChanges->file();
    return !file || file->canTakeChange(*m_context.vaultStore(), *m_sessionKey);
}

std::shared_ptr<std::atomic<std::uint64_t>> KeloStudioSession::saveFailureCount() const
{
    return m_diskChanges->saveFailureCount();
}

// ---- The lock the user asked for.

void KeloStudioSession::setLockNeedsAnswer(bool value)
{
    if (!value) {
        setLockQuestionQuits(false);
        m_lockQuestionReason.clear();
    }
    publish(m_lockNeedsAnswer, value, &KeloStudioSession::lockNeedsAnswerChanged);
}

void KeloStudioSession::setLockQuestionQuits(bool value)
{
    publish(m_lockQuestionQuits, value, &KeloStudioSession::lockQuestionQuitsChanged);
}

void KeloStudioSession::requestLock(std::string reason, std::function<void()> afterLock)
{
    if (!m_isUnlocked || !m_sessionKey) {
        lockVaultOnRequest(std::move(reason));
        if (afterLock) {
            afterLock();
        }
        return;
    }
    if (m_lockNeedsAnswer) {
        // Already asking: the one answer serves both (a quit asked for meanwhile follows the lock, and the
        // question now says quit).
        // A quit already waiting is not replaced by what comes after it (a switch). The lock is then logged as the
        // one whose action follows it.
        if (afterLock && (!m_lockQuestionQuits || reason == quitReason)) {
            m_afterRequestedLock = std::move(afterLock);
            m_lockQuestionReason = reason;
        }
        if (reason == quitReason) {
            m_lockQuestionReason = reason;
            setLockQuestionQuits(true);
        }
        return;
    }
    // The quit travels with this request only: an answer of Cancel to the editor's question leaves none behind.
    const std::uint64_t generation = m_sessionGeneration;
    auto settle = [this, reason = std::move(reason), generation, afterLock = std::move(afterLock)]() mutable {
        settleRequestedLock(std::move(reason), generation, std::move(afterLock));
    };
    if (m_draftQuestion) {
        m_draftQuestion(std::move(settle));
    } else {
        settle();
    }
}

void KeloStudioSession::settleRequestedLock(std::string reason, std::uint64_t generation,
                                            std::function<void()> afterLock)
{
    if (generation != m_sessionGeneration || !m_sessionKey) {
        return; // the session ended while the editor asked
    }
    if (!m_diskChanges->holdsUnsavedChange() && m_diskChanges->savesInFlight() == 0 &&
        !m_diskChanges->saveDeferred()) {
        m_afterRequestedLock = std::move(afterLock);
        lockAsRequested(std::move(reason));
        return;
    }
    // Whether the change (or a save still on its way) can be written under the file's current secret; asked off
    // this thread (the file is read whole).
    m_context.runInBackground([this, store = m_context.vaultStore(), key = m_sessionKey, file = m_diskChanges->file(),
                               generation, reason = std::move(reason), afterLock = std::move(afterLock)]() mutable {
        const bool writable = !file || file->canTakeChange(*store, *key);
        m_context.postToSelf([this, writable, generation, reason, afterLock = std::move(afterLock)]() mutable {
            if (generation != m_sessionGeneration) {
                return;
            }
            if (afterLock) {
                m_afterRequestedLock = std::move(afterLock);
            }
            if (m_lockNeedsAnswer) {
                return; // another request asks already; its answer serves this one
            }
            if (writable || (!m_diskChanges->holdsUnsavedChange() && m_diskChanges->savesInFlight() == 0)) {
                lockAsRequested(reason);
            } else {
                // The lock's own question stands in for the conflict's.
                m_diskChanges->setVaultConflict(std::nullopt);
                setLockQuestionQuits(reason == quitReason);
                m_lockQuestionReason = reason;
                setLockNeedsAnswer(true);
            }
        });
    });
}

void KeloStudioSession::lockAsRequested(std::string reason)
{
    std::function<void()> after = std::exchange(m_afterRequestedLock, {});
    setLockNeedsAnswer(false);
    settleHeldChange(EndedBy::person, std::move(reason));
    if (after) {
        after();
    }
}

void KeloStudioSession::lockAsAnswered(std::string_view outcome)
{
    const std::string reason =
        m_lockQuestionReason.empty() ? std::string(outcome) : m_lockQuestionReason + "; " + std::string(outcome);
    lockAsRequested(reason);
}

void KeloStudioSession::lockDiscardingChange()
{
    // The user's own answer: the change goes with the session, and no lock writes any of it.
    m_diskChanges->discardChange([this] { lockAsAnswered("unsaved change discarded"); });
}

void KeloStudioSession::cancelLockRequest()
{
    m_afterRequestedLock = {};
    setLockNeedsAnswer(false);
}
