#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "kelo/core/services/ImportExportError.h"

// Reads the `export.data` member of a 1Password .1pux archive (a zip file) through the system's unzip.
namespace OnePasswordArchive {

inline constexpr std::string_view unzipProgram = "/usr/bin/unzip";
inline constexpr std::string_view exportMember = "export.data";
// Far longer than unzip needs for the largest member taken; a run still going then is stopped.
inline constexpr std::chrono::milliseconds unzipTimeLimit {120'000};

// The member's bytes. unzip reads the archive through a fixed-name link in a private temporary folder, so
// neither wildcard characters nor a leading "-" in the user's path can change what it opens; the folder is
// removed on every path, and folders left by a process that no longer runs are removed before a new one is made.
// unzip runs in a session of its own (no terminal to ask for a password on) and is stopped after `timeLimit`.
// Throws:
// - ExternalVaultImportError::passwordProtected1PUX when the member is encrypted;
// - ExternalVaultImportError::failedToExtract1PUX with "<program> not found" when `program` is not an
//   executable file; with the archive's path and the system's reason when the archive cannot be found (unzip
//   is silent about that in -p mode); with one line naming the user's path when unzip exits with a non-zero
//   status ("... is not a zip archive", "... holds no export.data", or the status), its own text going to the
//   app's log; with "export.data is empty" when it writes nothing; when it runs past `timeLimit`; and with what
//   the system refused and its reason when the temporary folder or the link in it cannot be made or unzip
//   cannot be started;
// - ImportExportError::inputTooLarge when the member is larger than `maxBytes`, at most
//   ImportExportError::maxInputBytes (unzip is stopped as soon as its output passes the limit).
[[nodiscard]] std::vector<std::uint8_t> readExportData(const std::filesystem::path& archive,
                                                       const std::filesystem::path& program = unzipProgram,
                                                       std::chrono::milliseconds timeLimit = unzipTimeLimit,
                                                       std::size_t maxBytes = ImportExportError::maxInputBytes);

// How much of unzip's standard output the last readExportData on this thread took in before it returned or
// refused, counted as its text was handed on (never less than the bytes it came from): the most of the member it
// held. A refused
// member stops the reading once this passes the limit, so it ends at most one read of the pipe
// (VornProcessRunner::readChunkBytes) past it.
[[nodiscard]] std::size_t outputBytesOfLastRead() noexcept;

} // namespace OnePasswordArchive
