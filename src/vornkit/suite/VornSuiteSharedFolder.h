#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Files in the suite's shared folder come from other processes. Writers create folders 0700 and files 0600
// atomically; readers take only a regular file owned by the expected user, opened without following links,
// no larger than a cap. Every failure is "no file": the buses swallow file faults by design.
namespace VornSuiteSharedFolder {

// Creates the folder chain (0700 for new folders) and writes `text` atomically with mode 0600.
[[nodiscard]] bool writePrivate(const std::filesystem::path& target, std::string_view text) noexcept;

// The file's whole content, or nothing when it is absent, a link, not a regular file, not owned by `owner`,
// or larger than `maxBytes`.
[[nodiscard]] std::optional<std::string> readTrusted(const std::filesystem::path& path, std::uint64_t maxBytes,
                                                     uid_t owner) noexcept;

// True when `folder` is a real folder (not a link) owned by `owner`; readers trust nothing inside otherwise.
[[nodiscard]] bool isTrustedFolder(const std::filesystem::path& folder, uid_t owner) noexcept;

// True when `folder` is a real folder (not a link) owned by `owner` whose mode is now 0700: a folder of ours
// that others could read or write is tightened first. Readers and writers trust nothing inside otherwise.
[[nodiscard]] bool tightenOwnedFolder(const std::filesystem::path& folder, uid_t owner) noexcept;

// Moves `path` aside to a hidden, unique name in the same folder and returns that name; nothing when the file
// is gone (another reader claimed it first) or is a folder. Rename is atomic, so exactly one claimant wins.
[[nodiscard]] std::optional<std::filesystem::path> claim(const std::filesystem::path& path) noexcept;

// Removes the file or link itself (never what a link points to); failures are ignored.
void removeQuietly(const std::filesystem::path& path) noexcept;

} // namespace VornSuiteSharedFolder
