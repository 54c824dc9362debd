#include "kelo/core/services/VaultFileStamp.h"

#include <cerrno>
#include <fcntl.h>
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

// Where the path's links lead now; empty when the chain ends at nothing.
[[nodiscard]] std::filesystem::path fileBehind(const std::filesystem::path& path)
{
    try {
        return VornPrivateFile::followLinks(path);
    } catch (const VornPrivateFile::FileError& error) {
        if (error.errnoValue() == ELOOP) {
            throw;
        }
        return {};
    }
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
    stamp.file = fileBehind(path);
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
    stamp.file = fileBehind(path);
    stamp.digest = digest;
    return stamp;
}

VaultFileStamp VaultFileStamp::ofWritten(const std::filesystem::path& file, const struct stat& written,
                                         const Digest& digest)
{
    VaultFileStamp stamp = placeOf(written);
    stamp.file = file;
    stamp.digest = digest;
    return stamp;
}

std::optional<VaultFileStamp> VaultFileStamp::stillDescribing(const std::filesystem::path& path) const
{
    // A loop of links (made since, or again) is no change of the file: it is passed on as the error it is.
    const std::filesystem::path now = fileBehind(path);
    if (!file.empty() && !now.empty() && now != file) {
        // A link re-pointed, or the file replaced by a link: another file, whatever it holds.
        return std::nullopt;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return *this;
        }
        if (errno == ELOOP) {
            throw VornPrivateFile::FileError(path, "stat", ELOOP);
        }
        return std::nullopt;
    }
    if (samePlaceAndTimes(placeOf(info), *this)) {
        return *this;
    }
    if (static_cast<std::uint64_t>(info.st_size) != size) {
        // Other bytes whatever they are: no need to read them all to know it.
        return std::nullopt;
    }
    // Moved, touched or copied back: only the bytes tell whether anything would be lost. The same bytes are
    // taken as the file's new stamp, so the next look costs one stat again.
    try {
        std::optional<VaultFileStamp> fresh = read(path);
        if (!fresh.has_value()) {
            return *this;
        }
        if (fresh->digest != digest) {
            return std::nullopt;
        }
        if (fresh->file.empty()) {
            fresh->file = file;
        }
        return fresh;
    } catch (const VornPrivateFile::FileError& error) {
        if (error.errnoValue() == ELOOP) {
            throw;
        }
        return std::nullopt;
    }
}
