#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "vornkit/security/VornHash.h"

// What a vault file was when the program last read or wrote it: the file the vault's path led to (through its
// links), where that file lives on the disk, its size and times, and a digest of its bytes. Another program that
// replaces, edits or restores the file changes at least one of them; a file touched without a change to its bytes
// still has the same digest. A path that now leads to another file (a link re-pointed, the file replaced by a
// link) is another file, whatever its bytes.
struct VaultFileStamp {
    using Digest = std::array<std::uint8_t, VornHash::sha256Size>;

    // The end of the path's chain of links when the stamp was taken; empty when it was not resolved.
    std::filesystem::path file;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;
    Digest digest{};

    // The file at `path` as it is now, read whole; nothing when no file is there. Throws
    // VornPrivateFile::FileError when it cannot be read (ELOOP for a loop of links).
    [[nodiscard]] static std::optional<VaultFileStamp> read(const std::filesystem::path& path);
    // The file's place and times now, with `digest` for the bytes the caller knows it holds (about to read);
    // nothing when no file is there.
    [[nodiscard]] static std::optional<VaultFileStamp> withDigest(const std::filesystem::path& path,
                                                                  const Digest& digest);
    // A file just written, taken from its own descriptor (`written`), so a file another program renamed into its
    // place afterwards is never taken for it.
    [[nodiscard]] static VaultFileStamp ofWritten(const std::filesystem::path& file, const struct stat& written,
                                                  const Digest& digest);

    // The stamp to keep while the file at `path` still holds what this stamp describes: this one when the file is
    // untouched or gone (a file that is gone holds nothing that could be lost), a fresh one with the same digest
    // when only its times, mode or links changed. None when its bytes changed or the path leads to another file.
    // Throws VornPrivateFile::FileError (ELOOP) when the path's links now go round in a loop: no change of the
    // file, but no path to it either.
    [[nodiscard]] std::optional<VaultFileStamp> stillDescribing(const std::filesystem::path& path) const;
    [[nodiscard]] bool stillDescribes(const std::filesystem::path& path) const
    {
        return stillDescribing(path).has_value();
    }

    bool operator==(const VaultFileStamp&) const = default;
};
