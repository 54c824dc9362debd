/*
 * Builds an ordered list of candidate paths for one file name and returns the first that is an
 * executable regular file. The list is complete before any candidate is checked, so the order of
 * the pushes alone decides which of several matches wins.
 */
#include "vornkit/process/VornBinaryLocator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vornkit/files/VornPaths.h"

namespace VornBinaryLocator {
namespace {

constexpr const char* systemDirectories[] = {"/usr/local/bin", "/usr/bin", "/bin"};

bool isExecutableFile(const std::filesystem::path& candidate)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts. Folders are refused here
    // because their execute bit would pass the access check.
    if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return ::access(candidate.c_str(), X_OK) == 0;
}

bool isPlainFileName(std::string_view name)
{
    // A "/" could lead out of the searched folder, and an absolute name would replace the folder
    // when joined. A NUL would cut the path short in stat.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

std::optional<std::filesystem::path> locate(std::string_view name,
                                            const std::optional<std::filesystem::path>& resourceDirectory,
                                            std::span<const std::filesystem::path> extraSearchDirectories)
{
    if (!isPlainFileName(name)) {
        return std::nullopt;
    }
    const std::filesystem::path fileName(name);
    std::vector<std::filesystem::path> candidates;
    if (resourceDirectory.has_value() && !resourceDirectory->empty()) {
        candidates.push_back(*resourceDirectory / "bin" / fileName);
        candidates.push_back(*resourceDirectory / fileName);
    }
    for (const auto& folder : extraSearchDirectories) {
        candidates.push_back(folder / fileName);
    }
    for (const char* folder : systemDirectories) {
        candidates.push_back(std::filesystem::path(folder) / fileName);
    }
    if (const char* path = std::getenv("PATH"); path != nullptr) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            // Without a colon the piece is all that remains. For example "/opt/x::bin:/usr/bin"
            // splits into "/opt/x", "", "bin" and "/usr/bin", of which the first and the last
            // become candidates.
            const std::string_view piece = rest.substr(0, colon);
            // Only absolute entries: an empty or relative entry means the current folder or a folder below it.
            if (!piece.empty() && piece.front() == '/') {
                candidates.push_back(std::filesystem::path(piece) / fileName);
            }
            if (colon == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(colon + 1);
        }
    }
    for (const auto& candidate : candidates) {
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> locate(std::string_view name,
                                            std::span<const std::filesystem::path> extraSearchDirectories)
{
    return locate(name, VornPaths::resourceDirectory(), extraSearchDirectories);
}

} // namespace VornBinaryLocator
