#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentChanges.h"
#include "kelo/core/models/VaultDocumentMerge.h"
#include "kelo/core/services/VaultFileOrders.h"
#include "kelo/core/services/VaultFileSequence.h"
#include "kelo/core/services/VaultFileStamp.h"

class VaultStore;

// The one owner of a vault file for the sessions of a store: the path the user chose, what the program last read
// or wrote there (which file the path led to through its links, its place, times and digest) and whether the
// open session holds a change not yet on disk. Every save, rotation, reset, new recovery key and the periodic
// look at the disk asks it whether the file is still the one the session holds; a path that now leads to another
// file (a link re-pointed, the file replaced by a link) is a change on disk like another program's save.
//
// It also decides what a change on disk means for the session and does the file work that follows (the merge,
// the copy, the write before a lock); the session only applies the outcome to what it shows. Any thread may call
// it; the operations that take a store read or write the file and belong on a worker.
//
// One order for the file's work: every read, save, merge, copy, lock write, password change and look of the
// program's sessions is handed to the file (`post`) where it is asked for, and the file runs them one at a time in
// that order, so each starts from what the one before left, also a step of a session that has ended meanwhile (a
// new session's open reads what the lock wrote), and whatever name of the file each was asked under: the order is
// the file's (VaultFileOrders), not the name's. While the file holds what a session read or wrote, its steps go to
// the order of THAT file, wherever the path leads meanwhile (a link re-pointed): the session's saves and its lock's
// write stay behind each other. And each document written carries its basis: the document the
// file held when the session's document was taken from it. A save writes only over the file as it was last read
// or written AND from the same basis; a merge's write starts a new one, so no document from before the merge is
// ever written over it unmerged.
class VaultFile {
public:
    using Path = std::filesystem::path;
    // Which document of the file a session's document was taken from; 0 is none.
    using Basis = std::uint64_t;

    // A file opened with a session's key, not yet taken as the session's: `remember(stamp)` makes it so.
    struct ReadBack {
        VaultDocument document;
        std::optional<VaultFileStamp> stamp;
    };

    // Hands `step` to the file: it runs on a worker of the file's order once every step handed to that file before
    // it (under any name) has run, never on the calling thread. Hand it over where its place in the order is
    // decided. The order is that of the file last read or written here (`stamp`), else of the file the path leads
    // to now.
    void post(VaultFileSequence::Step step);
    // For the work that opens a new session (an unlock, a new vault): in the order of the file the path leads to
    // now, whatever an ended session held, and after every step already handed to the file that session held, which
    // may still write (the lock's write). Neither order waits for the other: the step is handed on when its turn
    // comes in the first.
    void postWhereThePathLeads(VaultFileSequence::Step step);
    // Returns once every step handed to the file before the call has run. Never called from a step.
    void waitForSteps();
    // How many steps handed to the file wait for the one it runs now.
    [[nodiscard]] std::size_t stepsWaiting() const;

    // The steps of the file's work and the points inside them, for tests that stop a step at each point and run
    // other events there.
    enum class Step { save, merge, copy, lockWrite, look, open, passwordChange };
    enum class Point { start, read, decide, write, remember };
    using StepHook = std::function<void(const Path& vault, Step step, Point point)>;
    // Set for the whole process; none removes it. Called on the thread doing the step.
    static void setStepHookForTesting(StepHook hook);
    // Calls the hook, when one is set.
    static void reach(const Path& vault, Step step, Point point);

    // `path` as the user chose it: its links are followed when it is read or written, never here. `orders`: the
    // orders of every vault file of the same store; none gives the file orders of its own.
    explicit VaultFile(Path path, std::shared_ptr<VaultFileOrders> orders = {});

    [[nodiscard]] const Path& path() const noexcept { return m_path; }

    // What was last read or written; none before the first read, or once forgotten.
    [[nodiscard]] std::optional<VaultFileStamp> stamp() const;
    // Takes `stamp` as what the session holds of the file (none forgets it). The file it was taken of (after a
    // save, the new file put in place) joins the order of its place, and the steps handed to this file go there
    // from now on.
    void remember(std::optional<VaultFileStamp> stamp);

    // The basis of the document the file holds as last read or written.
    [[nodiscard]] Basis basis() const;
    // The file as last read or written becomes the basis of a document taken from it now (a new session's, a
    // merge's, the file taken in again); returns it.
    Basis newBasis();

    // Throws VaultStoreError::vaultChangedOnDisk when the file at the path is no longer what was last read or
    // written, or, with `basis`, holds a document of another basis. A file that was never read or written here,
    // and a file that is gone, pass: nothing of it can be lost. A file only touched, its mode changed or given
    // another link passes and is stamped afresh, so the next look does not read it whole again. A path whose
    // links now go round in a loop is VaultStoreError::vaultPathLinkLoop: no change of the file, no way to it.
    void checkUnchanged(std::optional<Basis> basis = std::nullopt);
    // The same as an answer: whether the file changed on disk since it was last read or written.
    [[nodiscard]] bool hasChangedOnDisk();

    // Whether the open session holds a change that is not yet on disk: set when a save is refused or fails, or
    // the user leaves a refused save for later; cleared by a save that reached the disk, a merge, or the end of
    // the session.
    [[nodiscard]] bool hasUnsavedChange() const noexcept { return m_hasUnsavedChange.load(); }
    void setHasUnsavedChange(bool value) noexcept { m_hasUnsavedChange.store(value); }

    // ---- A change on disk and what the session does about it.
    // What the session holds that is not on disk: a change in its document no save wrote, or only an open
    // editor's draft.
    enum class Held { nothing, change, draft };
    // The file as a look found it.
    enum class Found {
        unchanged,            // as last read or written, or gone
        opensWithKey,         // changed, and still sealed under the session's key
        needsAnotherPassword, // changed, and no longer opens with the session's key
        unreadable,           // changed, and cannot be read (damaged, not a vault)
    };
    enum class Action {
        nothing,         // the session keeps what it holds
        reload,          // nothing held: the file as read becomes the session's document
        merge,           // the held change is carried onto the file as it is now
        askForPassword,  // something is held that a lock would lose: the user gives the file's password
        lockForPassword, // nothing is held: the session locks and the user unlocks with the current password
    };
    [[nodiscard]] static Action decide(Found found, Held held) noexcept;

    struct Look {
        Found found = Found::unchanged;
        // The file as read with the session's key, when it opens with it.
        std::optional<ReadBack> readBack;
    };
    // Whether the file changed since it was last read or written, or holds a document of another basis than
    // `basis`, and, when it did, whether it opens with `key`; the file is read only then. A file only touched is
    // stamped afresh.
    [[nodiscard]] Look look(const VaultStore& store, const VaultSessionKey& key,
                            std::optional<Basis> basis = std::nullopt);

    struct Merged {
        VaultDocumentMerge::Result merged;
        // The key the file is sealed with now: the session's, or the one from the given password (the caller's).
        std::shared_ptr<VaultSessionKey> sessionKey;
        // The basis of the document written: the session's from now on once it takes that document in. A
        // session whose document moved on while the merge ran keeps its own, so no save of it writes over what
        // the merge wrote without merging it.
        Basis basis = 0;
    };
    struct MergeAnswer {
        // None when the file no longer opens with the session's key and no password was given.
        std::optional<Merged> merged;
        [[nodiscard]] bool needsAnotherPassword() const noexcept { return !merged.has_value(); }
    };
    // Carries `changes` (of `session`) onto the file as it is now and writes the result under the secret the file
    // uses now: the session's key, or the key of `password` when given. `read`: the file as a look just read it,
    // read again when none. Throws what else went wrong (a wrong `password`, a damaged file, a file changed again);
    // the file and what is held of it are then as they were.
    [[nodiscard]] MergeAnswer merge(const VaultStore& store, const VaultDocument& session,
                                    const VaultDocumentChanges& changes,
                                    const std::shared_ptr<VaultSessionKey>& sessionKey,
                                    std::optional<std::string_view> password, std::string_view keptCopySuffix,
                                    std::optional<ReadBack> read = std::nullopt);

    struct KeptCopy {
        Path copy;
        // The vault as it is now, to be taken in as the session's.
        ReadBack readBack;
    };
    // Writes `document` as a new file beside the vault (never over one), then reads the vault as it is now. None
    // when the file no longer opens with `key`: nothing is sealed under a secret the file no longer uses.
    [[nodiscard]] std::optional<KeptCopy> keepCopy(const VaultStore& store, const VaultDocument& document,
                                                   const VaultSessionKey& key, std::string_view suffix);

    // Where a held change went when the session locked.
    struct LockWrite {
        enum class Where { vault, merged, copy, lost };
        Where where = Where::vault;
        VaultDocumentMerge::Report report; // `merged`
        Path copy;                         // `copy`
        // `lost`: the file's password changed elsewhere and nothing may be written under the old one, or `error`.
        bool passwordChanged = false;
        std::exception_ptr error;
    };
    // Before a lock wipes `key`: the change into the vault as the session left it (only over the file as the
    // session last knew it, and from the same `basis`), else merged onto the file as it is now (another program's
    // save, or a merge of the session's own the session never took in), else as a copy beside it. Where the path
    // now leads to another file, nothing is written into that one: the copy goes where the session's file was.
    [[nodiscard]] LockWrite writeBeforeLock(const VaultStore& store, const VaultDocument& document,
                                            const VaultDocumentChanges& changes,
                                            const std::shared_ptr<VaultSessionKey>& key, std::string_view suffix,
                                            std::optional<Basis> basis = std::nullopt);

    // Whether a change can be written under the file's current secret: no file is there, or it opens with `key`;
    // where the path now leads to another file, the session's own file is gone or still opens with `key`.
    [[nodiscard]] bool canTakeChange(const VaultStore& store, const VaultSessionKey& key) const;
    // Whether the file as it is now opens with `key`.
    [[nodiscard]] bool opensWith(const VaultStore& store, const VaultSessionKey& key) const;

private:
    Path m_path;
    mutable std::mutex m_mutex;
    std::optional<VaultFileStamp> m_stamp;
    // Which file `m_stamp` was taken of, as the orders know files.
    std::optional<VaultFileOrders::Identity> m_held;
    Basis m_basis = 0;
    Basis m_lastBasis = 0;
    // The file whose order the steps go to now: the one held, else where the path leads.
    [[nodiscard]] VaultFileOrders::Identity orderedFile() const;
    // Takes `stamp` as held, when `known` is still what is held (or always, without it).
    bool hold(std::optional<VaultFileStamp> stamp, const std::optional<VaultFileStamp>* known = nullptr);

    std::shared_ptr<VaultFileOrders> m_orders;
    std::atomic<bool> m_hasUnsavedChange{false};
};
