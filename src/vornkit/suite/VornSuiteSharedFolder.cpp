/*
 * Moves text in and out of files that several processes share, and turns faults into false or an
 * empty optional instead of an exception. readTrusted and tightenOwnedFolder examine the
 * descriptor they have opened, so a name that changes meanwhile does not change what they act on;
 * isTrustedFolder and claim look at the path itself.
 */
#include "vornkit/suite/VornSuiteSharedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/core/VornRandomSource.h"

namespace VornSuiteSharedFolder {

bool writePrivate(const std::filesystem::path& target, std::string_view text) noexcept
{
    try {
        // The folder chain comes first, since a file cannot be created in a folder that does not
        // exist.
        VornPrivateFile::ensurePrivateDirectory(target.parent_path());
        VornPrivateFile::atomicWrite(target, text, 0600, VornPrivateFile::FolderOwner::program);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> readTrusted(const std::filesystem::path& path, std::uint64_t maxBytes, uid_t owner) noexcept
{
    try {
        // O_NONBLOCK: a FIFO planted under the name must not hang the reader; it is refused below.
        VornFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) {
            return std::nullopt;
        }
        struct stat info {};
        // A file already over the cap is refused before a byte is read; one of exactly maxBytes
        // passes.
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != owner ||
            static_cast<std::uint64_t>(info.st_size) > maxBytes) {
            return std::nullopt;
        }
        std::string content;
        // At most one buffer, 8192 bytes, is held beyond the cap before the read is given up.
        char buffer[8192];
        while (true) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n < 0) {
                // A signal that interrupts the read is no fault of the file, so the same read is
                // tried again.
                if (errno == EINTR) {
                    continue;
                }
                return std::nullopt;
            }
            if (n == 0) {
                break;
            }
            content.append(buffer, static_cast<std::size_t>(n));
            // The file may grow after fstat; the cap holds for what is read too.
            if (content.size() > maxBytes) {
                return std::nullopt;
            }
        }
        return content;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool isTrustedFolder(const std::filesystem::path& folder, uid_t owner) noexcept
{
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == owner;
}

bool tightenOwnedFolder(const std::filesystem::path& folder, uid_t owner) noexcept
{
    VornFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != owner) {
        return false;
    }
    // The mask takes in the setuid, setgid and sticky bits, so 02700 is changed as well as 0755; a
    // folder already at 0700 is left alone.
    return (info.st_mode & 07777) == 0700 || ::fchmod(fd.get(), 0700) == 0;
}

std::optional<std::filesystem::path> claim(const std::filesystem::path& path) noexcept
{
    try {
        // A folder under the slot's name is left where it is: moved aside, it could not be removed.
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
            return std::nullopt;
        }
        std::uint8_t suffix[8];
        VornSystemRandomSource::shared().fill(suffix);
        // Staying in the same folder keeps the rename within one file system, and the leading dot
        // hides the claimed file from scans that skip such names.
        const std::filesystem::path claimed =
            path.parent_path() / ("." + path.filename().string() + "." + VornHash::hex(suffix) + ".claimed");
        if (std::rename(path.c_str(), claimed.c_str()) != 0) {
            return std::nullopt;
        }
        return claimed;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void removeQuietly(const std::filesystem::path& path) noexcept
{
    (void)::unlink(path.c_str());
}

} // namespace VornSuiteSharedFolder
