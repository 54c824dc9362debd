#include "kelo/core/services/VaultFileStamp.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

[[nodiscard]] std::int64_t nanoseconds(const struct timespec& time) noexcept
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
}

[[nodiscard]] VaultFileStamp placeOf(const struct stat& info)
{
    VaultFileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNanoseconds = nanoseconds(info.st_mtim);
    stamp.changedNanoseconds = nanoseconds(info.st_ctim);
    return stamp;
}

[[nodiscard]] bool samePlaceAndTimes(const VaultFileStamp& a, const VaultFileStamp& b) noexcept
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNanoseconds == b.modifiedNanoseconds && a.changedNanoseconds == b.changedNanoseconds;
}

} // namespace

std::optional<VaultFileStamp> VaultFileStamp::read(const std::filesystem::path& path)
{
    VornFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen()) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw VornPrivateFile::FileError(path, "open", errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw VornPrivateFile::FileError(path, "stat", errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw VornPrivateFile::FileError(path, "open", EINVAL);
    }
    VaultFileStamp stamp = placeOf(info);
    // The vault's bytes are sealed, so reading them in plain buffers reveals nothing.
    VornHash::Sha256 hash;
    std::vector<std::uint8_t> chunk(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw VornPrivateFile::FileError(path, "read", errno);
        }
        if (n == 0) {
            break;
        }
        hash.update(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)));
    }
    stamp.digest = hash.finish();
    return stamp;
}

std::optional<VaultFileStamp> VaultFileStamp::withDigest(const std::filesystem::path& path, const Digest& digest)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    VaultFileStamp stamp = placeOf(info);
    stamp.digest = digest;
    return stamp;
}

bool VaultFileStamp::stillDescribes(const std::filesystem::path& path) const
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    if (samePlaceAndTimes(placeOf(info), *this)) {
        return true;
    }
    // Moved, touched or copied back: only the bytes tell whether anything would be lost.
    try {
        const std::optional<VaultFileStamp> now = read(path);
        return !now.has_value() || now->digest == digest;
    } catch (const VornPrivateFile::FileError&) {
        return false;
    }
}
