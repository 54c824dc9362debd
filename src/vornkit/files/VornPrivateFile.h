#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/core/VornError.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/language/VornLanguage.h"

// Private files: written whole or not at all, readable by the owner only.
namespace VornPrivateFile {

// Failure of a file operation; `what()` names the path and the system's reason, never the contents.
class FileError : public VornError {
public:
    FileError(const std::filesystem::path& path, std::string_view operation, int errnoValue);
    // "The file … could not be used: <reason>", in the interface language or in `language`.
    [[nodiscard]] std::string description() const override;
    [[nodiscard]] std::string description(VornLanguage language) const;
    [[nodiscard]] int errnoValue() const noexcept { return m_errno; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }

private:
    std::filesystem::path m_path;
    int m_errno;
};

// Receives what went wrong after a write had already put its new file in place (English, names a path, never
// contents). The last handler set wins; without one such warnings are dropped.
using WarningHandler = std::function<void(const std::string& message)>;
void setWarningHandler(WarningHandler handler);

// Writers of the program lock the folder they write in (see StagedFile). A writer of another process stopped in
// the middle (suspended, in a debugger) holds that lock as long as it is stopped: every wait for it is bounded.
// Outside a FolderWaitScope the bound is this.
inline constexpr std::chrono::milliseconds defaultFolderWait{10'000};

// Sets, for the calls of this thread while it lives, how long it may wait for other writers in the folder, all its
// waits together (an operation that stages, locks and cleans waits once, not once per step), and who hears once
// that one had to wait (with the folder). Past the bound a clean-up of leftovers is skipped and a write fails with
// FileError (EWOULDBLOCK), its target as it was; `timedOut()` says a write failed so. Scopes nest.
class FolderWaitCut;
class FolderWaitScope {
public:
    using Observer = std::function<void(const std::filesystem::path& folder)>;
    // With `cut`, the waits also end once another thread cuts them (FolderWaitCut).
    FolderWaitScope(std::chrono::milliseconds limit, Observer onWaiting,
                    std::shared_ptr<const FolderWaitCut> cut = nullptr);
    ~FolderWaitScope();
    FolderWaitScope(const FolderWaitScope&) = delete;
    FolderWaitScope& operator=(const FolderWaitScope&) = delete;

    // Whether a scope bounds the waits of the calling thread now.
    [[nodiscard]] static bool isActive() noexcept;
    [[nodiscard]] std::chrono::milliseconds limit() const noexcept { return m_limit; }
    // When the waits of this scope must end: the bound from the first wait on.
    [[nodiscard]] std::chrono::steady_clock::time_point deadline() noexcept;
    [[nodiscard]] bool timedOut() const noexcept { return m_timedOut; }
    void reportWaiting(const std::filesystem::path& folder) noexcept;
    void reportTimedOut() noexcept { m_timedOut = true; }

private:
    std::chrono::milliseconds m_limit;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    Observer m_onWaiting;
    std::shared_ptr<const FolderWaitCut> m_cut;
    FolderWaitScope* m_outer;
    bool m_reported = false;
    bool m_timedOut = false;
};

// Ends early, from another thread, the waits of the scopes that hold it: once cut, each of their waits for another
// writer's folder ends within `grace` of the cut, as a wait past its bound does. For work whose outcome no longer
// needs the folder (what it would write is kept safe elsewhere): it lets go of what it holds instead of waiting.
class FolderWaitCut {
public:
    void cut(std::chrono::milliseconds grace) noexcept;
    [[nodiscard]] bool isCut() const noexcept;
    // The end of the waits once cut; none before.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> deadline() const noexcept;

private:
    std::atomic<std::int64_t> m_deadline{std::numeric_limits<std::int64_t>::max()};
};

// Whose folder a file is written into. A writer killed between staging and renaming leaves its temporary file
// behind; only in the program's own folders (its data folder, the vault's folder, Backups/) are such leftovers
// removed. A folder the user picked, or one shared with other programs, may hold files of that name shape that
// are not ours: there a write touches nothing but its target and the one temporary it created itself.
enum class FolderOwner { user, program };

// Takes the bytes of a file being written, in order: each call writes them whole (EINTR retried) or throws
// FileError. The bytes need not outlive the call.
using ByteSink = std::function<void(std::span<const std::uint8_t> bytes)>;
// Writes a file's whole content to the sink it is given, in as many pieces as it likes; whatever it throws
// abandons the write.
using ContentWriter = std::function<void(const ByteSink& sink)>;

// Runs under an exclusive lock on the target's folder, which every writer of the program staging there waits
// for: `beforeReplacing` right before the rename (what it throws leaves the target as it is and the file
// staged), `afterReplacing` once the new file is in place, with the new file's status taken from its own
// descriptor (what it throws is ignored).
struct ReplaceCheck {
    std::function<void()> beforeReplacing;
    std::function<void(const struct stat& written)> afterReplacing;
};

// The complete new content of `target`, written and synced in a hidden ".<name>.<16 hex digits>.tmp" beside it
// (created O_EXCL|O_NOFOLLOW with `mode`), waiting for `commit()` to rename it over the target. Dropped
// uncommitted, the temporary file is removed. In a folder the program owns, staging first removes the leftovers
// of killed writers. While a staged file exists it holds a shared lock on its folder and the clean-up runs only
// under an exclusive one, so no live writer's temporary is ever taken.
class StagedFile {
public:
    StagedFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, unsigned mode = 0600,
               FolderOwner owner = FolderOwner::user);
    // The same for content written in pieces; when `write` throws, the temporary is removed and the error passed on.
    StagedFile(const std::filesystem::path& target, const ContentWriter& write, unsigned mode = 0600,
               FolderOwner owner = FolderOwner::user);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Renames the temporary over the target; the folder is not synced. On failure the file stays staged. The file
    // replaced is let go of (its space freed) when this object is destroyed.
    void commit();
    // The same with `check` around the rename, under the folder's exclusive lock. The caller must hold no other
    // staged file in this folder. The lock is waited for as the other folder waits are (FolderWaitScope): past
    // the bound the commit fails with FileError (EWOULDBLOCK) and the file stays staged.
    void commit(const ReplaceCheck& check);

    [[nodiscard]] const std::filesystem::path& temporaryPath() const noexcept { return m_temporary; }
    [[nodiscard]] bool isCommitted() const noexcept { return m_committed; }

private:
    void renameOverTarget();

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    // The staged file itself, open until it is committed: what was written is known by its descriptor, not by
    // a name another program could have given to another file meanwhile.
    VornFileDescriptor m_file;
    VornFileDescriptor m_folderLock;
    VornFileDescriptor m_replaced;
    bool m_committed = false;
};

// Whether a file name has the form of a staged file's temporary.
[[nodiscard]] bool isTemporaryFileName(std::string_view name) noexcept;

// Removes the temporaries that writers killed before their rename left for these targets in `folder`, in any
// folder (the names are the caller's own files, so no other program's file is touched). Only regular files named
// ".<target>.<16 hex digits>.tmp" go (a target's name cut to fit the longest name); a link is never followed.
// Waits for writers staging in the folder, so no live writer's temporary is taken; the calling thread must not
// hold a StagedFile in that folder itself.
void removeTemporariesOf(const std::filesystem::path& folder, std::span<const std::string> targetNames) noexcept;

// Makes the folder's entries (a rename, a new file) durable. Throws FileError.
void syncFolder(const std::filesystem::path& folder);

// Stages `bytes`, commits them over `target` and syncs the folder; the old target's space is freed only then. On
// a failure before the rename the temporary file is removed and the old target is left as it was. Once the rename
// is done the write has succeeded: a folder that cannot be synced then goes to the warning handler instead. The
// folder must exist. Leftover temporaries are cleaned only when `owner` says the folder is the program's.
void atomicWrite(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, unsigned mode = 0600,
                 FolderOwner owner = FolderOwner::user);
void atomicWrite(const std::filesystem::path& target, std::string_view text, unsigned mode = 0600,
                 FolderOwner owner = FolderOwner::user);
// The same for content written in pieces, never held whole: what `write` throws leaves the target as it was.
void atomicWrite(const std::filesystem::path& target, const ContentWriter& write, unsigned mode = 0600,
                 FolderOwner owner = FolderOwner::user);
// The same, replacing the target only when `check` lets it (StagedFile::commit).
void atomicWrite(const std::filesystem::path& target, const ContentWriter& write, unsigned mode, FolderOwner owner,
                 const ReplaceCheck& check);

// Copies a regular file as atomicWrite writes, in pieces. Returns false, writing nothing, when `source` is larger
// than `maxBytes`; refuses anything but a regular file and throws FileError when either file cannot be used.
[[nodiscard]] bool copyRegularFile(const std::filesystem::path& source, const std::filesystem::path& target,
                                   std::uint64_t maxBytes, unsigned mode = 0600, FolderOwner owner = FolderOwner::user);

// Creates the folder (and missing parents) with mode 0700. Folders that already exist keep their mode.
void ensurePrivateDirectory(const std::filesystem::path& folder);

// Like ensurePrivateDirectory, and also sets 0700 on the folder itself when it exists: only for folders the
// program owns, never for one the user chose.
void ensureOwnedPrivateDirectory(const std::filesystem::path& folder);

// The first folder, from the root down, in which a user other than this one (or root) can rename, replace or
// delete the entry that leads to `path`: it belongs to another user, or others (or a group this process is not
// primarily in) may write it without the sticky bit. Every folder on the way counts, through every link (the
// folders holding the links too), and `path` itself when it is a folder: whoever can move one of them away can
// put their own in its place. None when all are closed or what is left cannot be examined.
[[nodiscard]] std::optional<std::filesystem::path> folderOpenToOtherWriters(const std::filesystem::path& path);
// Whether `folderOpenToOtherWriters(folder)` finds one.
[[nodiscard]] bool isOpenToOtherWriters(const std::filesystem::path& folder);

// The file a write to `path` replaces: `path` itself when it is no symbolic link (or nothing is there yet), else
// the end of its chain of links, a relative link taken from the folder that holds it. Throws FileError naming the
// missing file when the chain ends at nothing, and ELOOP for more links than the system follows in one path.
// For files the user chose (a vault kept in a synced folder through a link): writing a new file beside the link
// and renaming it over the link would replace the link and leave its target behind, never updated again.
[[nodiscard]] std::filesystem::path followLinks(const std::filesystem::path& path);

// Whether a read goes through a symbolic link at the path. Files the user names (an image, a key in ~/.ssh, a
// settings file kept by a dotfiles manager) may well be links; the program's own companion files never are.
enum class Links { follow, refuse };

// Reads a regular file whole, refusing anything else (FIFO, device, folder, with Links::refuse a link) and
// anything above `maxBytes`. Returns nothing when the file is larger than `maxBytes`; throws FileError when it
// cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readRegularFile(const std::filesystem::path& path,
                                                                       std::uint64_t maxBytes,
                                                                       Links links = Links::follow);

namespace detail {
// Replaces the folder sync (fsync on the folder's descriptor) for tests; null restores it.
using FolderSync = int (*)(int fd);
void setFolderSyncForTesting(FolderSync sync) noexcept;
// Replaces write(2) on staged files for tests (a full disk); null restores it.
using FileWrite = ssize_t (*)(int fd, const void* data, std::size_t size);
void setFileWriteForTesting(FileWrite write) noexcept;
// Replaces rename(2) of a staged file over its target for tests (a writer killed at the rename); null restores it.
using FileRename = int (*)(const char* from, const char* to);
void setFileRenameForTesting(FileRename rename) noexcept;
// Replaces the pause between two tries for a folder another writer holds, for tests; null restores it.
using FolderWaitPause = void (*)(std::chrono::microseconds pause);
void setFolderWaitPauseForTesting(FolderWaitPause pause) noexcept;
// Replaces the clock the bound of a folder wait is measured on, for tests; null restores it.
using FolderWaitClock = std::chrono::steady_clock::time_point (*)();
void setFolderWaitClockForTesting(FolderWaitClock clock) noexcept;
} // namespace detail

} // namespace VornPrivateFile
