#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"

// Files the user names for one action: read only when they are regular and small, written privately into the
// folder the user picked without changing that folder. Both block: call them off the main thread.
namespace KeloUserFiles {

// A .env file found in the workspace and imported on request: the most the workspace scan reads of one.
inline constexpr std::uint64_t maxDotEnvBytes = SSHKeyAndEnvService::maximumEnvFileBytes;

// The whole file as text. Throws VornFileReadError (not a regular file, above `maxBytes`, unreadable) before
// reading a byte of anything that is not a small regular file.
[[nodiscard]] std::string readText(const std::filesystem::path& path, std::uint64_t maxBytes);

// Writes `bytes` whole or not at all (temporary file with mode 0600 renamed over the target). The folder, which
// the user chose, keeps its mode. Throws VornPrivateFile::FileError.
void exportPrivate(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
void exportPrivate(const std::filesystem::path& target, std::string_view text);

} // namespace KeloUserFiles
