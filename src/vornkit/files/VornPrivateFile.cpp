#include "vornkit/files/VornPrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/security/VornRandomSource.h"

namespace VornPrivateFile {
namespace {

std::filesystem::path temporarySibling(const std::filesystem::path& target)
{
    std::uint8_t suffix[8];
    VornSystemRandomSource::shared().fill(suffix);
    return target.parent_path() / ("." + target.filename().string() + "." + VornHash::hex(suffix) + ".tmp");
}

void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(path, "write", errno);
        }
        written += static_cast<std::size_t>(n);
    }
}

void syncFolder(const std::filesystem::path& folder)
{
    VornFileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileError(folder, "open folder", errno);
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        throw FileError(folder, "sync folder", errno);
    }
}

} // namespace

FileError::FileError(const std::filesystem::path& path, std::string_view operation, int errnoValue)
    : std::runtime_error(std::string(operation) + " failed for " + path.string() + ": " + std::strerror(errnoValue)),
      m_path(path),
      m_errno(errnoValue)
{
}

void atomicWrite(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, unsigned mode)
{
    const std::filesystem::path temporary = temporarySibling(target);
    VornFileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             static_cast<mode_t>(mode)));
    if (fd.get() < 0) {
        throw FileError(temporary, "create", errno);
    }
    try {
        // The umask may have narrowed the mode; never widen it beyond what was asked.
        if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) {
            throw FileError(temporary, "chmod", errno);
        }
        writeAll(fd.get(), bytes, temporary);
        if (::fsync(fd.get()) != 0) {
            throw FileError(temporary, "sync", errno);
        }
        if (::close(fd.release()) != 0) {
            throw FileError(temporary, "close", errno);
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            throw FileError(target, "rename", errno);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(target.parent_path());
}

void atomicWrite(const std::filesystem::path& target, std::string_view text, unsigned mode)
{
    atomicWrite(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), mode);
}

void ensurePrivateDirectory(const std::filesystem::path& folder)
{
    if (folder.empty()) {
        return;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            throw FileError(folder, "create folder", ENOTDIR);
        }
        return;
    }
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        ensurePrivateDirectory(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileError(folder, "create folder", errno);
    }
}

void ensureOwnedPrivateDirectory(const std::filesystem::path& folder)
{
    ensurePrivateDirectory(folder);
    if (::chmod(folder.c_str(), 0700) != 0) {
        throw FileError(folder, "chmod", errno);
    }
}

std::optional<std::vector<std::uint8_t>> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; the type check below then refuses it.
    VornFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        throw FileError(path, "open", errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw FileError(path, "stat", errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError(path, "read", S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw FileError(path, "read", errno);
        }
        if (n == 0) {
            break;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

} // namespace VornPrivateFile
