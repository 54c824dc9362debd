#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// Reads the `export.data` member of a 1Password .1pux archive (a zip file) through the system's unzip.
namespace OnePasswordArchive {

inline constexpr std::string_view unzipProgram = "/usr/bin/unzip";
inline constexpr std::string_view exportMember = "export.data";

// The member's bytes. unzip reads the archive through a fixed-name link in a private temporary folder, so
// neither wildcard characters nor a leading "-" in the user's path can change what it opens; the folder is
// removed on every path. Throws:
// - ExternalVaultImportError::failedToExtract1PUX with "<program> not found" when `program` is not an
//   executable file; with the archive's path and the system's reason when the archive cannot be found (unzip
//   is silent about that in -p mode); and with unzip's own complaint (standard error, trimmed, naming the
//   user's path) when it exits with a non-zero status or writes nothing, or a short note of its own when unzip
//   said nothing; and with what the system refused and its reason when the temporary folder or the link in it
//   cannot be made or unzip cannot be started;
// - ImportExportError::inputTooLarge when the member is larger than ImportExportError::maxInputBytes (unzip is
//   stopped as soon as its output passes the limit).
[[nodiscard]] std::vector<std::uint8_t> readExportData(const std::filesystem::path& archive,
                                                       const std::filesystem::path& program = unzipProgram);

} // namespace OnePasswordArchive
