#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kelo/core/models/VaultDocumentMerge.h"
#include "kelo/core/services/VaultFile.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/core/VornTimerPort.h"

#include <QtCore/QObject>

class KeloStudioSession;

// The session's side of the vault file others touch: whether the session holds a change not yet on disk, the
// question a refused save or a password changed elsewhere raises, the user's answers, and the periodic look at
// the disk. The vault file's owner (VaultFile) decides what a change on disk means and does the file work; this
// object applies its outcome to the session and the screen (toasts, the question, the model taken in).
class KeloStudioDiskChanges final : public QObject {
    Q_OBJECT

public:
    // How often an open session looks whether the file changed on disk.
    static constexpr std::chrono::milliseconds diskCheckInterval{5'000};

    explicit KeloStudioDiskChanges(KeloStudioSession& session);
    ~KeloStudioDiskChanges() override;

    // True from a save that did not reach the disk (refused because another program changed the file, or failed:
    // a full disk, a folder held past its bound) until a save or a merge writes it, or until the user's own
    // answer lets it go. The window shows it; every lock writes it first where it can.
    [[nodiscard]] bool holdsUnsavedChange() const noexcept { return m_hasUnsavedChange; }

    // A save was refused because another program changed the vault file since it was opened, and the merge that
    // follows at once could not carry the change (the file needs another password, or the merge could not write);
    // the change waits in memory for the user's choice.
    struct VaultConflict {
        // "<vault> was changed by another program since it was opened", in the current language.
        std::string message;
        // The file on disk still opens with the session's key, so the user's version may be kept beside it. When
        // it does not, its password was changed elsewhere: the user gives the current one.
        bool canKeepCopy = false;
    };
    [[nodiscard]] const std::optional<VaultConflict>& vaultConflict() const noexcept { return m_vaultConflict; }
    // Takes in the file as it is on disk, a change held here merged onto it; when the file no longer opens with the
    // session's key, asks for its current password while a change is held, and otherwise locks so that the user
    // unlocks with it.
    void reloadVaultFromDisk();
    // Writes the document as it is in memory to a new file beside the vault (never over an existing one), then
    // takes in the vault as it is on disk. Only while the file still opens with the session's key; when it was
    // given another password meanwhile, nothing is written and the change is asked about with the current one.
    void keepVersionAsCopy();
    // "Decide Later": closes the question; the change stays in memory. The periodic look does not ask again while
    // the file stays as it is now; a save, a lock or a quit asks again, and so does the look once the file changed.
    void dismissVaultConflict();
    // The user's answer "merge": carries the change onto the file as it is now. With `currentPassword`, when the
    // file was given another password elsewhere: the file is opened with it, which becomes the session's key, and
    // nothing is written under the old one. A wrong password is said in a toast and the question stays.
    void mergeWithVaultOnDisk(std::optional<std::string_view> currentPassword = std::nullopt);
    // Whether a change is held outside the document (an open editor's draft). While it is, a password changed
    // elsewhere is asked about, as for a refused save, rather than locked at once.
    void setPendingDraftProbe(std::function<bool()> probe) { m_pendingDraftProbe = std::move(probe); }

signals:
    void vaultConflictChanged();
    void unsavedChangeChanged();

private:
    friend class KeloStudioSession;

    // ---- The session's calls.
    // A session opened `file`: nothing is held yet, and the periodic look starts.
    void begin(std::shared_ptr<VaultFile> file);
    // The session ended: the look stops and nothing is held any more.
    void end();
    [[nodiscard]] const std::shared_ptr<VaultFile>& file() const noexcept { return m_vaultFile; }
    // The basis of the session's document (VaultFile): its saves write only over a document of this basis.
    [[nodiscard]] VaultFile::Basis basis() const noexcept { return m_basis; }
    // The session took in a document of the file: what its merges wrote before is in it.
    void forgetMerges() { m_mergeLedger = std::make_shared<VaultDocumentMerge::Ledger>(); }
    // What the session's merges wrote since it last took the file in, for a lock's write after them.
    [[nodiscard]] const std::shared_ptr<VaultDocumentMerge::Ledger>& mergeLedger() const noexcept
    {
        return m_mergeLedger;
    }
    void setHasUnsavedChange(bool value);
    // A save was handed to the writer; saves asked for while a merge runs wait for its outcome (false).
    [[nodiscard]] bool saveMayStart();
    void saveStarted() noexcept
    {
        ++m_savesInFlight;
        m_saveDeferred = false;
    }
    // A save was asked for while a merge ran and waits for its outcome: the document holds a change not on disk.
    [[nodiscard]] bool saveDeferred() const noexcept { return m_saveDeferred; }
    [[nodiscard]] int savesInFlight() const noexcept { return m_savesInFlight; }
    // The count the save worker raises, on its own thread, as a save ends without reaching the disk.
    [[nodiscard]] const std::shared_ptr<std::atomic<std::uint64_t>>& saveFailureCount() const noexcept
    {
        return m_saveFailures;
    }
    // The failed saves whose outcome this object has taken in.
    [[nodiscard]] std::uint64_t saveFailuresSeen() const noexcept { return m_saveFailuresSeen; }
    // Whether a save failed after this object had taken in `seen` failures, its outcome perhaps not yet taken in.
    [[nodiscard]] bool saveFailedSince(std::uint64_t seen) const noexcept { return m_saveFailures->load() > seen; }
    // The end of a save of session `generation`, on this object's thread.
    void saveFinished(const std::exception_ptr& error, std::uint64_t generation, std::uint64_t ticket);
    // The user's own answer lets the held change go: nothing is marked unsaved any more, and while `lock` runs a
    // lock takes nothing of the change.
    void discardChange(const std::function<void()>& lock);
    [[nodiscard]] bool isDiscardingChange() const noexcept { return m_isDiscardingChange; }
    // The file now needs another password: opened with `password`, the change merged onto it.
    void mergeWithPassword(std::string_view password);
    // What a merge carried and where it kept both versions, for the user.
    [[nodiscard]] std::string mergeReport(const VaultDocumentMerge::Report& report, const VaultFile::Path& vault) const;

    // ---- The work.
    void setVaultConflict(std::optional<VaultConflict> conflict);
    [[nodiscard]] std::string vaultChangedMessage() const;
    // Run by the disk timer: asks the file's owner whether the file changed, then applies its decision.
    void checkVaultFileOnDisk();
    void applyLook(VaultFile::Look& look, std::uint64_t generation, std::uint64_t revision, const std::string& toast);
    // A save of this session was refused because the file changed on disk: the change is carried onto it now.
    void carryRefusedChange(std::uint64_t generation);
    // Asks in the background whether the file still opens with the key, then publishes the conflict.
    void raiseVaultConflict(std::uint64_t generation);
    // Publishes the document read back from disk as the session's, never over an edit made since `revision`:
    // as the user asked, or unasked only when nothing else waits to be written. Whether it did.
    bool takeInFileOnDisk(VaultFile::ReadBack readBack, std::uint64_t generation, bool asked, std::uint64_t revision,
                          std::optional<std::string> toast);
    // The file needs its current password for the change held here: the question asks for it.
    void askForCurrentPassword();
    // The session's file no longer opens with its key: lock, asking for the current password.
    void lockForChangedPassword();
    // Carries the session's changes onto the vault file as it is now and writes the result (with `password`,
    // opened and written under the password the file takes now); `read`: the file as the look just read it.
    // `askIfItFails`: a change nothing else has asked about yet is asked about when the merge cannot write it.
    void mergeWithFileOnDisk(std::optional<std::string_view> password,
                             std::shared_ptr<VaultFile::ReadBack> read = nullptr, bool askIfItFails = false);
    // `tell`: the merge's own toast says what it carried (a merge of changes kept from an earlier lock is said by
    // whoever listens to keptChangesTakenIn). `stepKey`: the key the merge's step was handed, the session's then.
    void mergeFinished(VaultFile::Merged& merged, const VaultFile::Path& vault, std::uint64_t generation,
                       std::uint64_t revision, const std::shared_ptr<VaultSessionKey>& stepKey, bool tell = true);

    KeloStudioSession& m_session;
    // The owner of the session's vault file, from the unlock on, and the basis of the session's document.
    std::shared_ptr<VaultFile> m_vaultFile;
    VaultFile::Basis m_basis = 0;
    // What the session's merges wrote since it last took the file in: a merge that runs again (the document was
    // edited while one ran) and a lock's write carry only what changed since, and tell what every run carried.
    std::shared_ptr<VaultDocumentMerge::Ledger> m_mergeLedger;
    std::unique_ptr<VornTimerPort::Timer> m_diskCheckTimer;
    std::optional<VaultConflict> m_vaultConflict;
    std::function<bool()> m_pendingDraftProbe;
    // Saves handed to the writer and not yet finished, and whether the document holds a change another
    // program's file kept from reaching the disk: while either holds, a change on disk is not taken in.
    int m_savesInFlight = 0;
    bool m_hasUnsavedChange = false;
    bool m_isDiscardingChange = false;
    // Saves that did not reach the disk: counted by the save worker as each ends, and here as each outcome is
    // taken in. A lock taken between the two learns of a failure not yet seen.
    std::shared_ptr<std::atomic<std::uint64_t>> m_saveFailures = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t m_saveFailuresSeen = 0;
    // A merge is reading and writing the file: saves asked for meanwhile wait for its outcome.
    bool m_isMerging = false;
    bool m_saveDeferred = false;
    // The file's current password, given while a merge ran: tried once that merge needs it.
    std::shared_ptr<VornSecureBuffer> m_passwordAfterMerge;
    bool m_isCheckingDisk = false;
    // The file as it was (its place and times) when the user chose to decide later; none when no such choice
    // stands. Cleared as the question is put again.
    struct DecidedLater {
        std::optional<VaultFileStamp> file;
    };
    std::optional<DecidedLater> m_decidedLater;
};
