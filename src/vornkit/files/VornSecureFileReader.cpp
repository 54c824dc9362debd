#include "vornkit/files/VornSecureFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "vornkit/files/VornFileDescriptor.h"

namespace VornSecureFileReader {

VornPaddedSecureBytes read(const std::filesystem::path& path, std::uint64_t maxBytes, std::size_t padding)
{
    return read(path, maxBytes, padding, 0, {});
}

VornPaddedSecureBytes read(const std::filesystem::path& path, std::uint64_t maxBytes, std::size_t padding,
                           std::size_t prefixSize, const PrefixCheck& checkPrefix)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; the type check below then refuses it.
    VornFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        throw VornFileReadError::systemFailure(path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw VornFileReadError::systemFailure(path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw VornFileReadError::notRegularFile(path);
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes) {
        throw VornFileReadError::tooLarge(path, size, maxBytes);
    }
    // The prefix goes into a small buffer first: a file refused by its first bytes never gets a buffer its size.
    std::size_t filled = 0;
    const std::size_t prefixLength = checkPrefix ? static_cast<std::size_t>(std::min<std::uint64_t>(prefixSize, size)) : 0;
    VornSecureBuffer prefix(prefixLength);
    while (filled < prefixLength) {
        const ssize_t n = ::read(fd.get(), prefix.data() + filled, prefixLength - filled);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw VornFileReadError::systemFailure(path, errno);
        }
        if (n == 0) {
            throw VornFileReadError::systemFailure(path, EIO); // shrank while being read
        }
        filled += static_cast<std::size_t>(n);
    }
    if (checkPrefix) {
        checkPrefix(prefix.bytes(), size);
    }
    VornSecureBuffer storage(static_cast<std::size_t>(size) + padding);
    std::copy_n(prefix.data(), prefixLength, storage.data());
    prefix.wipe();
    // One byte beyond the expected size tells a file that grew from one that was read whole.
    while (true) {
        std::uint8_t extra = 0;
        const bool atEnd = filled == size;
        std::uint8_t* into = atEnd ? &extra : storage.data() + filled;
        const std::size_t wanted = atEnd ? 1 : static_cast<std::size_t>(size) - filled;
        const ssize_t n = ::read(fd.get(), into, wanted);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw VornFileReadError::systemFailure(path, errno);
        }
        if (n == 0) {
            if (!atEnd) {
                throw VornFileReadError::systemFailure(path, EIO); // shrank while being read
            }
            break;
        }
        if (atEnd) {
            throw VornFileReadError::systemFailure(path, EIO); // grew while being read
        }
        filled += static_cast<std::size_t>(n);
    }
    return VornPaddedSecureBytes(std::move(storage), static_cast<std::size_t>(size));
}

} // namespace VornSecureFileReader
