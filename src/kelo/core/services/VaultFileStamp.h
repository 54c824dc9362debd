#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "vornkit/security/VornHash.h"

// What a vault file was when the program last read or wrote it: where it lives on the disk, its size and times,
// and a digest of its bytes. Another program that replaces, edits or restores the file changes at least one
// of them; a file touched without a change to its bytes still has the same digest.
struct VaultFileStamp {
    using Digest = std::array<std::uint8_t, VornHash::sha256Size>;

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;
    Digest digest{};

    // The file at `path` as it is now, read whole; nothing when no file is there. Throws
    // VornPrivateFile::FileError when it cannot be read.
    [[nodiscard]] static std::optional<VaultFileStamp> read(const std::filesystem::path& path);
    // The file's place and times now, with `digest` for the bytes the caller knows it holds (just wrote, or is
    // about to read); nothing when no file is there.
    [[nodiscard]] static std::optional<VaultFileStamp> withDigest(const std::filesystem::path& path,
                                                                  const Digest& digest);

    // Whether the file at `path` still holds what this stamp describes: the same file untouched, or other
    // bytes-for-bytes the same content. A file that is gone holds nothing that could be lost.
    [[nodiscard]] bool stillDescribes(const std::filesystem::path& path) const;

    bool operator==(const VaultFileStamp&) const = default;
};
