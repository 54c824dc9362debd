#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelo/app/viewmodels/KeloItemIndex.h"
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentChanges.h"
#include "kelo/core/models/VaultDocumentMerge.h"
#include "kelo/core/models/VaultItemKind.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultKeptChanges.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "vornkit/core/VornSecureBuffer.h"

#include <QtCore/QObject>

class KeloStudioDiskChanges;
class KeloStudioDocumentAccess;
class KeloStudioItems;
class KeloStudioSettingsAndLinks;
class KeloStudioUnlockMethods;

// The studio's vault session: creating, unlocking, locking and saving the vault, the recovery key, the
// master-password rotation and fingerprint unlock, with the lock screen's state and the idle lock. Holds the
// session key exactly while unlocked.
//
// Owns the document's life: it hands each session's document to the items and takes it back at the lock, and
// saves it whenever the items ask. It calls only the items and the settings; the parts above it listen to its
// announcements (`unlocked`, `locked`, `saved`, `vaultFileOpened`, `vaultFileMayHaveChanged`).
//
// Two small parts it owns carry their own state and signals: the ways into the vault besides its password
// (`unlockMethods`), and the vault file others touch with the change the session holds not yet on disk
// (`diskChanges`).
class KeloStudioSession final : public QObject {
    Q_OBJECT

public:
    using Path = KeloStudioContext::Path;
    using ResultCallback = KeloStudioContext::ResultCallback;

    // The idle check's rhythm.
    static constexpr std::chrono::milliseconds autoLockCheckInterval{15'000};
    // How long, once a session has ended with its change kept sealed on disk, its writes still wait for another
    // writer in the vault's folder before they let go of the vault (the record is taken in at the next unlock).
    static constexpr std::chrono::milliseconds letGoOfFolderAfterLock{200};

    KeloStudioSession(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                      KeloStudioItems& items, KeloStudioDocumentAccess& documentAccess, QObject* parent = nullptr);
    ~KeloStudioSession() override;

    // The session's random source, for a passphrase suggested on the create form.
    [[nodiscard]] VornRandomSource& randomSource() const noexcept;

    // Raised by every lock, vault switch and new unlock, create or recovery: a background result carrying an
    // older value is stale and is dropped (a key in it wiped).
    [[nodiscard]] std::uint64_t sessionGeneration() const noexcept { return m_sessionGeneration; }

    // ---- Published fields.
    [[nodiscard]] bool isUnlocked() const noexcept { return m_isUnlocked; }
    void setIsUnlocked(bool value);
    [[nodiscard]] bool isUnlocking() const noexcept { return m_isUnlocking; }
    void setIsUnlocking(bool value);
    [[nodiscard]] const std::optional<std::string>& lockErrorMessage() const noexcept { return m_lockErrorMessage; }
    void setLockErrorMessage(std::optional<std::string> message);
    // The recovery keyslot and fingerprint unlock of the active vault, as last probed.
    [[nodiscard]] KeloStudioUnlockMethods& unlockMethods() noexcept { return *m_unlockMethods; }
    [[nodiscard]] const KeloStudioUnlockMethods& unlockMethods() const noexcept { return *m_unlockMethods; }
    // A newly made recovery key, shown until the user confirms it (confirmRecoveryKeySaved). Every lock wipes it
    // from memory; a rotation's, recovery's or regeneration's key not yet confirmed is read back at the next
    // unlock.
    [[nodiscard]] const std::optional<VornSecureBuffer>& generatedRecoveryKey() const noexcept
    {
        return m_generatedRecoveryKey;
    }
    void setGeneratedRecoveryKey(std::optional<VornSecureBuffer> key);
    [[nodiscard]] const std::optional<std::string>& demoPasswordBanner() const noexcept { return m_demoPasswordBanner; }
    void setDemoPasswordBanner(std::optional<std::string> banner);
    [[nodiscard]] bool showRotatePasswordSheet() const noexcept { return m_showRotatePasswordSheet; }
    void setShowRotatePasswordSheet(bool value);
    // Says what an unlock, a new recovery key or "I Saved It" waits for: another process of the program writing
    // in the vault's folder. None when nothing waits.
    [[nodiscard]] const std::optional<std::string>& folderWaitMessage() const noexcept { return m_folderWaitMessage; }
    void setFolderWaitMessage(std::optional<std::string> message);

    // The master password of the instant demo vault, also shown once as its banner hint. A setting of this
    // object: the application may set its own; the default is the built-in demo password.
    [[nodiscard]] const std::string& demoVaultPassword() const noexcept { return m_demoVaultPassword; }
    void setDemoVaultPassword(std::string password) { m_demoVaultPassword = std::move(password); }
    [[nodiscard]] static std::string defaultDemoVaultPassword();

    // ---- Unlock, create, lock and save.
    void unlockVault(std::string_view masterPassword);
    // The common tail of unlock, create and recovery; `index` as KeloStudioItems::setDocument takes it.
    void finishUnlock(VaultDocument document, std::shared_ptr<VaultSessionKey> sessionKey,
                      std::optional<KeloItemIndex> index = std::nullopt);
    // Creates a vault at the active vault file; never replaces a file that is already there.
    void createNewVault(std::string_view vaultName, std::string_view masterPassword, bool loadDemoItems,
                        std::optional<std::string> shownPasswordHint);
    void createInstantDemoVault();
    // Closes the session; a reason is logged. A lock also makes every pending background result stale. A
    // rotation under way is waited for and its outcome taken in first, so edits made meanwhile are saved under
    // the new password. A lock that cannot wait for an answer (idle, screen lock, quit, SIGTERM): a change the
    // session holds unsaved is written first, into the vault or as a copy beside it; where nothing can be written
    // under the file's current secret, the next unlock names what was lost.
    void lockVault(std::optional<std::string> reason);
    // The one way in for a lock the user asked for (the lock button, the menus, the tray, a lock link, a quit):
    // an open editor's draft is put to the user first (`setDraftQuestion`); then as lockVault, except that when
    // the session holds a change no write can take (the file's password changed elsewhere), it asks first:
    // `lockNeedsAnswer` turns true and the answers are mergeWithPassword, lockDiscardingChange or
    // cancelLockRequest. `afterLock` runs once the vault is locked this way; never when the user stays.
    void requestLock(std::string reason, std::function<void()> afterLock = {});
    // The reason of a lock that ends in a quit: its question says quit.
    static constexpr std::string_view quitReason = "quit";
    // Asks the user about an open editor's draft before a lock they asked for; runs its argument once the draft is
    // saved or discarded, never when the user stays. Without one, no draft is asked about.
    void setDraftQuestion(std::function<void(std::function<void()>)> ask) { m_draftQuestion = std::move(ask); }
    [[nodiscard]] bool lockNeedsAnswer() const noexcept { return m_lockNeedsAnswer; }
    // Whether a change may be written now under the session's key, as the vault file's owner answers (the path
    // may lead to another file, the file may have another secret). Reads the file; false while locked.
    [[nodiscard]] bool fileTakesChange() const;
    // Raised on the save worker as a save ends without reaching the disk.
    [[nodiscard]] std::shared_ptr<std::atomic<std::uint64_t>> saveFailureCount() const;
    // Whether the last lock's write left the change it held to its record (the vault's file could not take it then):
    // set on the lock's worker, once its write is done.
    [[nodiscard]] bool lastLockLeftChangeKept() const noexcept { return m_lastLockLeftChangeKept.load(); }
    // Whether the lock the user asked for, and that waits for an answer, ends in a quit: the question says quit.
    [[nodiscard]] bool lockQuestionQuits() const noexcept { return m_lockQuestionQuits; }
    // Where a lock's write found that the file could not take the held change: the touched items (id and kind)
    // of that vault, with the session's document (whose identity tells the vault apart wherever it lies), to be
    // named at its next unlock in any later process. Called on the lock's worker; returns whether the note was kept
    // (when not, the notice stays with this process).
    struct LostItem {
        VornUUID id;
        VaultItemKind kind = VaultItemKind::login;
        // For this process only: never written to disk.
        std::string title;
    };
    // `reason`: why they are named (not written; or on their way when the process may end, crossed off once they
    // land).
    using LostChangeRecorder =
        std::function<bool(const std::filesystem::path& vault, const VaultDocument& document,
                           const std::vector<LostItem>&, KeloUnsavedDraftNotes::Reason reason)>;
    void setLostChangeRecorder(LostChangeRecorder record) { m_lostChangeRecorder = std::move(record); }
    // Takes notes of items back once their change landed after all (on a worker).
    using NoteEraser = std::function<void(const std::filesystem::path& vault, const VaultDocument& document,
                                          const std::vector<LostItem>&, KeloUnsavedDraftNotes::Reason reason)>;
    void setNoteEraser(NoteEraser erase) { m_noteEraser = std::move(erase); }
    // Where a change not yet on disk is kept, sealed under the vault's key, before a lock waits for the vault's file
    // (VaultKeptChanges): the program's own folders, never the vault's. None keeps nothing on disk.
    void setKeptChanges(std::shared_ptr<VaultKeptChanges> kept) { m_keptChanges = std::move(kept); }
    [[nodiscard]] const std::shared_ptr<VaultKeptChanges>& keptChanges() const noexcept { return m_keptChanges; }
    // Changes an earlier lock kept for another file of this vault, one that is gone or holds another vault now:
    // the user takes them into the vault open now or discards them. Asked at the unlock that finds them, and at
    // every later unlock until answered.
    struct KeptChangeQuestion {
        // The vault files they were kept for ("" for a change kept by an older version, which names none).
        std::vector<Path> keptFor;
        // The items, as the records name them: “A”, “B” and 3 more (a title only where the open vault has the item).
        std::string names;
    };
    [[nodiscard]] const std::optional<KeptChangeQuestion>& keptChangeQuestion() const noexcept
    {
        return m_keptChangeQuestion;
    }
    // The answers: into the vault open now (merged, as any change), or gone for good; or later (the next unlock asks
    // again).
    void takeInAstrayChanges();
    void discardAstrayChanges();
    void postponeKeptChangeQuestion();
    // The items the held change touched, for the user: “A”, “B” and 3 more, at most `shown` of them named, in the
    // current language; empty when none is known.
    [[nodiscard]] std::string heldChangeNames(std::size_t shown) const;
    // Locks, letting the unsaved change go: the user's own answer.
    void lockDiscardingChange();
    // The file now needs another password (changed elsewhere): opens it with `password`, carries the session's
    // changes onto it and writes the result under it; the session goes on with that password. Nothing is ever
    // written under the secret the file no longer uses. A lock that waited for this answer then locks.
    void mergeWithPassword(std::string_view password);
    // The user keeps the session open.
    void cancelLockRequest();
    // A lock asked for by a link or another program. With no session open or opening it only calls off work that
    // could still open one and clears the clipboard's copy: nothing is reset, redrawn or logged again.
    void lockVaultOnRequest(std::string reason);
    // The lock for a machine about to sleep: the session ends at once, and `keyWiped` runs (on this thread) once
    // the saves queued so far and the held change are written and the session key is wiped, so the key never
    // reaches a hibernation image. Until then the caller holds the sleep back.
    void lockVaultBeforeSleep(std::string reason, std::function<void()> keyWiped = {});
    // Stamps and saves the open document; nothing while locked.
    void persistVault(bool createBackup);
    [[nodiscard]] std::shared_ptr<VaultSessionKey> currentSessionKey() const;

    // ---- Recovery key, master-password rotation and fingerprint unlock.
    void recoverVaultWithRecoveryKey(std::string_view recoveryKey, std::string_view newMasterPassword,
                                     ResultCallback onResult);
    void regenerateRecoveryKey(std::string_view currentMasterPassword, ResultCallback onResult);
    void rotateMasterPassword(std::string_view currentPassword, std::string_view newPassword);
    // "I Saved It": the shown recovery key leaves memory and its pending entry leaves the disk. A key whose
    // keyslot has changed since it was checked is reported instead of confirmed.
    void confirmRecoveryKeySaved();
    // True from a rotation's start until its outcome is published; a rotation asked for meanwhile is ignored, so
    // two never re-seal the same file at once.
    [[nodiscard]] bool isRotatingMasterPassword() const noexcept { return m_isRotatingMasterPassword; }
    void unlockWithTouchID();
    void enrollTouchID(std::string_view masterPassword, ResultCallback onResult);
    void disableTouchID();
    // Probes in the background whether fingerprint unlock and a recovery keyslot exist for the active vault.
    void refreshBiometricStatusAsync();

    // ---- Another program's change to the vault file, and a change the session holds that is not yet in it.
    [[nodiscard]] KeloStudioDiskChanges& diskChanges() noexcept { return *m_diskChanges; }
    [[nodiscard]] const KeloStudioDiskChanges& diskChanges() const noexcept { return *m_diskChanges; }

    // ---- The idle lock.
    [[nodiscard]] bool hasAutoLockTimer() const noexcept { return m_autoLockTimer != nullptr; }

signals:
    void isUnlockedChanged();
    void isUnlockingChanged();
    void lockErrorMessageChanged();
    void generatedRecoveryKeyChanged();
    void demoPasswordBannerChanged();
    void showRotatePasswordSheetChanged();
    void folderWaitMessageChanged();
    void isRotatingMasterPasswordChanged();
    void lockNeedsAnswerChanged();
    void lockQuestionQuitsChanged();
    void keptChangeQuestionChanged();

    // ---- The session's announcements.
    // A vault was opened, created or recovered at `url`, just before its document is handed to the items.
    void vaultFileOpened(const std::filesystem::path& url);
    // A create ended without a session; it may have left a vault at the active file.
    void vaultFileMayHaveChanged();
    // A session's document is shown and the idle lock runs; sent at the end of every unlock, create and recovery.
    void unlocked();
    // After `unlocked`, once what earlier sessions kept of the vault's changes not yet written is taken in: the
    // items written into the vault now (none when nothing was kept), and the records said once as waiting for a
    // vault file that is gone. What is still not saved is due to be said.
    void keptChangesTakenIn(const std::vector<VornUUID>& writtenNow,
                            const std::vector<KeloUnwrittenChanges::Entry>& waitingForGoneFiles);
    // A session is about to end: its key and document are still there, and a change put into the document now is
    // saved with the key before the key is wiped (an open editor's draft).
    void aboutToLock();
    // A session ended: its key, document and lists are gone; the listeners close what else belonged to it (sheets,
    // tool results, the tile). Sent at the end of every lock.
    void locked();
    // A save of the open document was handed to the writer.
    void saved();

private:
    friend class KeloStudioViewModel;
    friend class KeloStudioVaultFiles;
    friend class KeloStudioDiskChanges;

    // The vault file every unlock, create, save and probe works on; chosen by the vault files.
    [[nodiscard]] const Path& vaultURL() const noexcept { return m_vaultURL; }

    // Follows the settings' idle limit: runs the idle check while unlocked with a limit set.
    void syncAutoLockTimerState();

    template <typename T>
    void publish(T& field, T value, void (KeloStudioSession::*changed)())
    {
        m_context.publish(*this, field, std::move(value), changed);
    }

    // Shows why the unlock of session `generation` failed, unless another session began meanwhile; a non-empty
    // `logLine` goes to the log as a warning. With `retryPassword`, a failure while a reset runs is not shown:
    // the unlock is tried again with that password once the reset is done.
    void postUnlockFailure(std::exception_ptr error, std::uint64_t generation, std::string logLine,
                           std::shared_ptr<VornSecureBuffer> retryPassword = nullptr);
    // A new session generation for an unlock; a reset under way stays current through it.
    std::uint64_t beginUnlockGeneration() noexcept;
    // Opens the vault with `password` in the background for session `generation`. The open and the look-up of
    // the pending key run under the recovery-change lock; an open whose vault was replaced meanwhile is retried.
    void startUnlock(std::shared_ptr<VornSecureBuffer> password, std::uint64_t generation);
    void wipeGeneratedRecoveryKey();
    // Shows a key checked to open the keyslot with this digest, so that "I Saved It" can see it still does.
    void showRecoveryKey(VornSecureBuffer key, const VaultPendingRecoveryKey::Digest& keyslot);
    // A rotation's or recovery's new key, when it was made and its keyslot written.
    void showIssuedRecoveryKey(VaultMasterPasswordRotation::ResealedVault& resealed);
    [[nodiscard]] bool isDemoPassword(std::string_view password) const;
    // What the unlock found pending: a checked key is shown, a dropped or completed one logged.
    void showPendingRecoveryKey(VaultPendingRecoveryKey::Lookup& lookup);
    void stopAutoLockTimer() { m_autoLockTimer.reset(); }
    void checkAutoLockIdleTimeout();
    void setVaultURL(Path url) { m_vaultURL = std::move(url); }
    std::uint64_t beginSessionGeneration() noexcept { return ++m_sessionGeneration; }
    // Zeroises a key that is no longer the session's.
    static void retireKey(const std::shared_ptr<VaultSessionKey>& key) noexcept;
    // A failed save's toast: an item that cannot be written is named by its title (the open document is
    // searched, as the failed snapshot is gone), anything else is the error's own text.
    [[nodiscard]] std::string describeSaveFailure(const std::exception_ptr& error) const;
    // Everything a lock does but deciding about the held change and wiping the key; returns the key it took from
    // the session.
    [[nodiscard]] std::shared_ptr<VaultSessionKey> closeSession(const std::optional<std::string>& reason);
    // Who ends the session or replaces its document, and so whether anyone is there to answer for the change it
    // holds. A person's lock comes here once its question is settled (requestLock); a rotation or reset is always
    // a person's.
    enum class EndedBy { person, nobody };
    // The document and key a rotation or reset re-sealed the file with, for the session that goes on under the
    // new key; `revision` is the document's revision when the file was taken for it.
    struct Replacement {
        std::shared_ptr<VaultMasterPasswordRotation::ResealedVault> resealed;
        std::uint64_t revision = 0;
    };
    // The one place that decides about a change the session holds (a save refused or failed, or saves still on
    // their way that may be) whenever the session ends (every lock, quit, signal, sleep, switch) or its document
    // is replaced by a re-sealed one (rotation, reset). An end writes the change where the file's current secret
    // allows (into the vault, merged, else as a copy) and otherwise names it at the next unlock, in any later
    // process; the user's own answer to discard leaves nothing to write. A replacement takes the new key and
    // keeps the session's document where it holds a change the re-sealed one lacks, and that change is then
    // written under the new key (a write that cannot take it asks or says why, as any save). Returns whether the
    // session's document was kept. An end never waits for the file on this thread: its write is a step of the
    // file's work, after a rotation under way, and `keyWiped` runs here once it is done and the key wiped.
    bool settleHeldChange(EndedBy by, std::optional<std::string> reason,
                          std::optional<Replacement> replacement = std::nullopt, std::function<void()> keyWiped = {});
    // Takes in the outcome of the rotation that has just ended.
    void finishRotation();
    // What a change of the vault's key took in before it changed the key: the items, and the vault as written then.
    struct KeyChangeTakeIn {
        std::vector<VornUUID> writtenNow;
        std::optional<VaultFile::Merged> merged;
    };
    struct RotationInFlight {
        std::uint64_t generation = 0;
        std::uint64_t revision = 0;
        std::shared_ptr<VaultSessionKey> retiringKey;
        bool toDemoPassword = false;
        // The outcome, set by the rotation's step before the file's next step runs: read there (a lock's write
        // that came while it waited), or on this thread once the step's continuation arrives.
        std::shared_ptr<VaultMasterPasswordRotation::ResealedVault> resealed;
        std::exception_ptr error;
        bool folderBusy = false;
        // Holds a change kept meanwhile to the key the file has at that moment.
        std::shared_ptr<VaultKeptChanges::KeyChange> keyChange;
        // What it took in of changes kept from earlier locks before re-sealing the vault.
        std::shared_ptr<KeyChangeTakeIn> takenIn = std::make_shared<KeyChangeTakeIn>();
    };
    // What a rotation a lock took over came to, told once the lock's write is done.
    void tellRotationAfterLock(const RotationInFlight& rotation);
    void setLockNeedsAnswer(bool value);
    // A change no save wrote, taken for a lock to write with the key before it is wiped.
    struct HeldChange {
        std::shared_ptr<const VaultDocument> document;
        // What the session changed since its last read or write: carried onto the file when it changed.
        VaultDocumentChanges changes;
        // The items it touched, as the document names them; empty when they are not known.
        std::vector<std::string> titles;
        std::string copySuffix;
        // Taken while saves were still on their way and nothing was marked unsaved: written only when one of
        // them did not reach the disk (refused in that same instant by another program's save, or failed).
        bool onlyIfASaveFailed = false;
        // The failed saves the session had taken in when the lock took the change.
        std::uint64_t failuresSeen = 0;
        // The basis of the document (VaultFile): written over the file only while it holds a document of it.
        VaultFile::Basis basis = 0;
        // What the session's merges wrote that it never took in: the change is carried as it stands against it.
        std::shared_ptr<VaultDocumentMerge::Ledger> merges;
        // The vault file the session opened (whatever its path leads to now): a record of the change is kept for it.
        Path keptFor;
    };
    // None when the session holds no such change.
    // Sends aboutToLock while the session still holds its key and document.
    void announceLock();
    [[nodiscard]] std::shared_ptr<const HeldChange> takeHeldChange();
    // What the lock's write of a held change came to: what the next unlock tells (none when the change reached
    // the vault), and whether the change's record stays to be taken in then (nothing could be written now, under
    // a key the file still takes).
    struct HeldChangeWritten {
        std::optional<std::string> notice;
        bool keepRecord = false;
    };
    // On a worker, once the saves queued before the lock are done: writes the held change where it must be.
    // `recordKept`: the change is kept sealed beside (keepBeforeWaiting).
    [[nodiscard]] HeldChangeWritten writeHeldChangeAfterSaves(const HeldChange& held,
                                                              const std::shared_ptr<VaultSessionKey>& key,
                                                              const std::shared_ptr<VaultFile>& file,
                                                              bool recordKept) const;
    // The requested lock once the editor's draft is answered: locks, or asks when no write can take the change.
    void settleRequestedLock(std::string reason, std::uint64_t generation, std::function<void()> afterLock);
    void lockAsRequested(std::string reason);
    // The lock the user asked for, once its question is answered: logged with the reason it was asked with and
    // what the answer did with the change (`outcome`).
    void lockAsAnswered(std::string_view outcome);
    // On a worker, with the key still live: the change into the vault, else as a copy beside it (the file's
    // owner decides and writes).
    [[nodiscard]] HeldChangeWritten writeHeldChange(const HeldChange& held, const std::shared_ptr<VaultSessionKey>& key,
                                                    const std::shared_ptr<VaultFile>& file, bool recordKept) const;
    [[nodiscard]] std::string lostChangeNotice(const std::string& named, const std::string& why) const;
    // “A”, “B” and 3 more: at most `shown` names, then how many more (`more` is the language's "and").
    [[nodiscard]] static std::string quotedList(const std::vector<std::string>& titles, std::size_t shown,
                                                std::string_view more);

    // ---- What a lock keeps of a change not yet on disk (KeloStudioSessionKeptChanges.cpp).
    // Kept before the lock's write waits for the file, so that no end of the process loses it: a record sealed under
    // the key that opens the vault now, else notes of the items as on their way.
    struct KeptChange {
        Path vault;
        std::optional<std::filesystem::path> record;
        std::vector<LostItem> notedOnTheirWay;
    };
    // `keyChange`: a change of the vault's key under way, which decides which key that is.
    [[nodiscard]] KeptChange keepBeforeWaiting(const HeldChange& held, const std::shared_ptr<VaultSessionKey>& key,
                                               const std::shared_ptr<VaultKeptChanges::KeyChange>& keyChange);
    // Keeps the change sealed under `key` (VaultKeptChanges): the record, or none (nothing kept on disk, nothing
    // changed, or no folder took it, which is logged and said on standard error). Before a wait, and on the lock's
    // worker where nothing was kept before it.
    [[nodiscard]] std::optional<Path> keepRecordNow(const HeldChange& held, const VaultSessionKey& key) const;
    // On the lock's worker once its write is done: the record crossed off unless `keepRecord` (the change landed
    // nowhere and the record can still be taken in), the notes of items on their way taken back.
    void settleKept(const KeptChange& kept, const HeldChange& held, bool keepRecord) const;
    // The touched items of a held change, named for notes.
    [[nodiscard]] static std::vector<LostItem> touchedItems(const HeldChange& held);
    // At an unlock, and again at the next save, look or lock while some could not be taken in: takes in what earlier
    // sessions kept unwritten for this vault file (merged onto the file, as any change), names what no longer opens
    // with the key, asks about what was kept for another file of this vault, then announces keptChangesTakenIn.
    // `atUnlock`: the unlock's own, which always runs and is always announced; later tries wait for a merge under
    // way.
    void takeInKeptChanges(bool atUnlock = false);
    // On the file's worker, with `key` the vault's key: this file's records taken in, those under an older key named
    // (in one note) and crossed off. `identityOf` is the vault as open now.
    [[nodiscard]] VaultKeptChanges::TakenIn takeInOwnRecords(const VaultStore& store, VaultFile& file,
                                                             const std::shared_ptr<VaultSessionKey>& key,
                                                             const VaultDocument& identityOf,
                                                             const std::string& suffix) const;
    // On the window's thread, once a step that took kept changes in has ended: the merge flag goes, and the session
    // takes in what the step wrote, or saves what was edited meanwhile (the save waited for the step).
    void endKeptChangeStep(std::optional<VaultFile::Merged>& merged, const Path& vault, std::uint64_t generation,
                           std::uint64_t revision, const std::shared_ptr<VaultSessionKey>& key);
    // What tells the vault apart for the notes and the records, without its items.
    [[nodiscard]] static std::shared_ptr<VaultDocument> identityOnly(const VaultDocument& document);
    // What a rotation, reset or new recovery key does with what is kept under the vault's current key: taken in
    // before the key changes, in the same run (a record that cannot be taken in stops the change), those kept for
    // files gone re-sealed under the new key once it is in place.
    [[nodiscard]] VaultMasterPasswordRotation::KeptChangeSteps keptChangeSteps(
        std::shared_ptr<VaultKeptChanges::KeyChange> keyChange, std::shared_ptr<KeyChangeTakeIn> takenIn);
    // Thrown into a change of the vault's key that could not take in first what was kept under the old key.
    class KeptChangeNotTakenIn : public std::runtime_error {
    public:
        explicit KeptChangeNotTakenIn(std::exception_ptr cause)
            : std::runtime_error("a change kept from an earlier lock could not be taken in"), m_cause(std::move(cause))
        {
        }
        [[nodiscard]] const std::exception_ptr& cause() const noexcept { return m_cause; }

    private:
        std::exception_ptr m_cause;
    };
    // What the user is told of a failed rotation, reset or new recovery key.
    [[nodiscard]] std::string describeKeyChangeFailure(const std::exception_ptr& error) const;
    // Tells once, in a toast, why records could not be taken in (the first reason).
    void tellKeptChangesLeft(const std::vector<std::pair<KeloUnwrittenChanges::Entry, std::exception_ptr>>& failed);
    void setKeptChangeQuestion(std::optional<KeptChangeQuestion> question);
    // The astray records answered: taken in (`takeIn`) or crossed off.
    void settleAstrayChanges(bool takeIn);
    void keepNoticeForNextUnlock(std::optional<std::string> notice);
    void showNoticeForNextUnlock();
    // Bounds, on the calling worker, every wait for another writer in the vault's folder; a wait is shown as
    // `folderWaitMessage` unless session `generation` has ended. With `cut`, the waits also end once it is cut.
    [[nodiscard]] VornPrivateFile::FolderWaitScope boundFolderWaits(
        std::uint64_t generation, std::shared_ptr<const VornPrivateFile::FolderWaitCut> cut = nullptr);
    [[nodiscard]] VornPrivateFile::FolderWaitScope::Observer folderWaitObserver(std::uint64_t generation);
    // The end of a worker's bounded waits: the wait message goes.
    void endFolderWait();
    // What the user is told when another writer kept the folder past the bound.
    [[nodiscard]] std::string folderBusyMessage() const;

    KeloStudioContext& m_context;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    KeloStudioItems& m_items;
    KeloStudioDocumentAccess& m_documentAccess;
    Path m_vaultURL;
    std::uint64_t m_sessionGeneration = 0;
    bool m_isUnlocked = false;
    bool m_isUnlocking = false;
    std::optional<std::string> m_lockErrorMessage;
    std::unique_ptr<KeloStudioUnlockMethods> m_unlockMethods;
    std::optional<VornSecureBuffer> m_generatedRecoveryKey;
    // The keyslot the shown key was checked against; none for a key not kept pending.
    std::optional<VaultPendingRecoveryKey::Digest> m_generatedRecoveryKeyslot;
    std::optional<std::string> m_demoPasswordBanner;
    bool m_showRotatePasswordSheet = false;
    std::optional<std::string> m_folderWaitMessage;
    // Present exactly while unlocked.
    std::shared_ptr<VaultSessionKey> m_sessionKey;
    std::unique_ptr<VornTimerPort::Timer> m_autoLockTimer;
    // The vault file's owner as the session sees it: the unsaved change, the question, the look at the disk.
    std::unique_ptr<KeloStudioDiskChanges> m_diskChanges;
    bool m_lockNeedsAnswer = false;
    bool m_lockQuestionQuits = false;
    // Why the lock that asks was asked for ("toolbar button", "switch vault", "quit"); empty while none asks.
    std::string m_lockQuestionReason;
    std::function<void(std::function<void()>)> m_draftQuestion;
    // What the lock the user asked for does once it has locked (a quit).
    std::function<void()> m_afterRequestedLock;
    void setLockQuestionQuits(bool value);
    // What a lock could not write, told at the next unlock.
    std::optional<std::string> m_noticeForNextUnlock;
    LostChangeRecorder m_lostChangeRecorder;
    NoteEraser m_noteEraser;
    std::shared_ptr<VaultKeptChanges> m_keptChanges;
    std::atomic<bool> m_lastLockLeftChangeKept{false};
    // Records of this vault file an unlock could not take in (the file could not be written): taken in at the next
    // save, look or lock of the session.
    bool m_keptChangesLeft = false;
    // Records of this vault kept for another file that is gone or holds another vault: the question's.
    std::vector<KeloUnwrittenChanges::Entry> m_astray;
    std::optional<KeptChangeQuestion> m_keptChangeQuestion;
    // What a rotation or reset took in before it changed the key: said with what the next unlock takes in.
    std::vector<VornUUID> m_writtenByKeyChange;
    // Cut once the session's change is kept sealed and the session ends: its saves, merges and lock write let go of
    // the vault at once instead of holding it while another process keeps the folder.
    std::shared_ptr<VornPrivateFile::FolderWaitCut> m_waitCut = std::make_shared<VornPrivateFile::FolderWaitCut>();
    bool m_isRotatingMasterPassword = false;
    // The rotation under way, taken in once: by its own continuation or by a lock that comes first.
    std::shared_ptr<RotationInFlight> m_rotationInFlight;
    // The reset through the recovery key under way, taken in once by its own continuation. Its `generation` is
    // the session it opens: a lock or switch makes it stale, an unlock started meanwhile does not.
    struct RecoveryInFlight {
        std::uint64_t generation = 0;
        // The open session's document revision when the reset took the file, when one was open.
        std::uint64_t revision = 0;
        // Holds a change an open session keeps meanwhile to the key the file has at that moment.
        std::shared_ptr<VaultKeptChanges::KeyChange> keyChange;
    };
    std::shared_ptr<RecoveryInFlight> m_recoveryInFlight;
    // Whether `recovery` was the reset under way; it is not any more.
    bool finishRecoveryInFlight(const std::shared_ptr<RecoveryInFlight>& recovery) noexcept;
    // The password of an unlock whose outcome came while a reset ran: tried again when the reset failed.
    std::shared_ptr<VornSecureBuffer> m_unlockAfterRecovery;
    // An unlock whose vault is replaced under it at every attempt gives up after this many.
    static constexpr int maximumOpenAttempts = 3;
    // Held by a rotation, recovery or new recovery key while it writes, and by an unlock for its whole open and
    // look-up of the pending key: an unlock never opens a vault a change is replacing, waits for the keyslot a
    // running change writes, and never reads the pending file half-way through a change.
    std::mutex m_recoveryFilesMutex;
    std::string m_demoVaultPassword;
};
