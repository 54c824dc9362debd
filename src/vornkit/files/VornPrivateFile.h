#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Private files: written whole or not at all, readable by the owner only.
namespace VornPrivateFile {

// Failure of a file operation; `what()` names the path and the system's reason, never the contents.
class FileError : public std::runtime_error {
public:
    FileError(const std::filesystem::path& path, std::string_view operation, int errnoValue);
    [[nodiscard]] int errnoValue() const noexcept { return m_errno; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }

private:
    std::filesystem::path m_path;
    int m_errno;
};

// Writes `bytes` to a new temporary file in the target's folder (created O_EXCL|O_NOFOLLOW with `mode`),
// syncs it, renames it over `target` and syncs the folder. On any failure the temporary file is removed and
// the old target is left as it was. The folder must exist.
void atomicWrite(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, unsigned mode = 0600);
void atomicWrite(const std::filesystem::path& target, std::string_view text, unsigned mode = 0600);

// Creates the folder (and missing parents) with mode 0700. Folders that already exist keep their mode.
void ensurePrivateDirectory(const std::filesystem::path& folder);

// Like ensurePrivateDirectory, and also sets 0700 on the folder itself when it exists: only for folders the
// program owns, never for one the user chose.
void ensureOwnedPrivateDirectory(const std::filesystem::path& folder);

// Reads a regular file whole, refusing anything else (FIFO, device, folder) and anything above `maxBytes`.
// Returns nothing when the file is larger than `maxBytes`; throws FileError when it cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> readRegularFile(const std::filesystem::path& path,
                                                                       std::uint64_t maxBytes);

} // namespace VornPrivateFile
