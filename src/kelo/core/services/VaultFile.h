#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>

#include "kelo/core/services/VaultFileStamp.h"

// The one owner of a vault file for the sessions of a store: the path the user chose, what the program last read
// or wrote there (which file the path led to through its links, its place, times and digest) and whether the
// open session holds a change not yet on disk. Every save, rotation, reset, new recovery key and the periodic
// look at the disk asks it whether the file is still the one the session holds; a path that now leads to another
// file (a link re-pointed, the file replaced by a link) is a change on disk like another program's save.
// Any thread may call it.
class VaultFile {
public:
    using Path = std::filesystem::path;

    // `path` as the user chose it: its links are followed when it is read or written, never here.
    explicit VaultFile(Path path);

    [[nodiscard]] const Path& path() const noexcept { return m_path; }

    // What was last read or written; none before the first read, or once forgotten.
    [[nodiscard]] std::optional<VaultFileStamp> stamp() const;
    // Takes `stamp` as what the session holds of the file (none forgets it).
    void remember(std::optional<VaultFileStamp> stamp);

    // Throws VaultStoreError::vaultChangedOnDisk when the file at the path is no longer what was last read or
    // written. A file that was never read or written here, and a file that is gone, pass: nothing of it can be
    // lost. A file only touched, its mode changed or given another link passes and is stamped afresh, so the
    // next look does not read it whole again.
    void checkUnchanged();
    // The same as an answer: whether the file changed on disk since it was last read or written.
    [[nodiscard]] bool hasChangedOnDisk();

    // Whether the open session holds a change that is not yet on disk: set when a save is refused or fails, or
    // the user leaves a refused save for later; cleared by a save that reached the disk, a reload the user asked
    // for, or the end of the session.
    [[nodiscard]] bool hasUnsavedChange() const noexcept { return m_hasUnsavedChange.load(); }
    void setHasUnsavedChange(bool value) noexcept { m_hasUnsavedChange.store(value); }

private:
    Path m_path;
    mutable std::mutex m_mutex;
    std::optional<VaultFileStamp> m_stamp;
    std::atomic<bool> m_hasUnsavedChange{false};
};
