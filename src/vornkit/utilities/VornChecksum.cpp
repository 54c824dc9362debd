/*
 * Computes SHA-256 digests of files, over the whole content or over the size and samples from both
 * ends. Both functions open the path through a small read-only wrapper, feed what it reads into
 * one running hash and return the finished digest as hexadecimal text. A failing system call
 * leaves as an exception with the path, the step and errno.
 */
#include "vornkit/utilities/VornChecksum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/security/VornHash.h"

namespace VornChecksum {
namespace {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path) : m_path(path)
    {
        // O_CLOEXEC keeps the descriptor from being inherited by programs this process executes.
        m_fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!m_fd.isOpen()) {
            throw VornPrivateFile::FileError(path, "open", errno);
        }
    }

    // Up to `size` bytes from the current position; fewer only at end of file.
    std::size_t read(std::uint8_t* out, std::size_t size)
    {
        std::size_t done = 0;
        // One read call may deliver less than asked, so it repeats until the buffer is full or the
        // file ends.
        while (done < size) {
            const ssize_t count = ::read(m_fd.get(), out + done, size - done);
            // A signal interrupted the call before any byte arrived; the same request is repeated.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                throw VornPrivateFile::FileError(m_path, "read", errno);
            }
            if (count == 0) {
                break;
            }
            done += static_cast<std::size_t>(count);
        }
        return done;
    }

    void seek(std::int64_t offset)
    {
        if (::lseek(m_fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
            throw VornPrivateFile::FileError(m_path, "seek", errno);
        }
    }

private:
    // Kept so that later read and seek errors can name the file.
    std::filesystem::path m_path;
    VornFileDescriptor m_fd;
};

void feedSample(ReadOnlyFile& file, VornHash::Sha256& hash, std::vector<std::uint8_t>& buffer)
{
    const std::size_t count = file.read(buffer.data(), buffer.size());
    hash.update(std::span<const std::uint8_t>(buffer.data(), count));
}

} // namespace

std::string sha256(const std::filesystem::path& path, std::size_t chunkSize)
{
    ReadOnlyFile file(path);
    VornHash::Sha256 hash;
    // With an empty buffer the first read would return 0 and look like the end of the file, so a
    // size of 0 becomes 1.
    std::vector<std::uint8_t> chunk(chunkSize == 0 ? 1 : chunkSize);
    while (true) {
        const std::size_t count = file.read(chunk.data(), chunk.size());
        if (count == 0) {
            break;
        }
        hash.update(std::span<const std::uint8_t>(chunk.data(), count));
    }
    const auto digest = hash.finish();
    return VornHash::hex(digest);
}

std::string partialFingerprint(const std::filesystem::path& path, std::size_t sampleBytes)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw VornPrivateFile::FileError(path, "stat", errno);
    }
    const auto size = static_cast<std::int64_t>(info.st_size);
    ReadOnlyFile file(path);
    VornHash::Sha256 hash;
    std::array<std::uint8_t, 8> sizeBytes {};
    for (std::size_t i = 0; i < sizeBytes.size(); ++i) {
        // The lowest byte goes first, whatever the machine's byte order: size 258 gives 2, 1 and
        // six zeros.
        sizeBytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> (8 * i));
    }
    hash.update(sizeBytes);
    std::vector<std::uint8_t> sample(sampleBytes);
    feedSample(file, hash, sample);
    // A 10-byte file with a sample of 4 feeds bytes 0 to 3, then seeks to 6 and feeds 6 to 9. When
    // the sample covers the file, the head was already everything.
    if (static_cast<std::int64_t>(sampleBytes) < size) {
        file.seek(size - static_cast<std::int64_t>(sampleBytes));
        feedSample(file, hash, sample);
    }
    const auto digest = hash.finish();
    return VornHash::hex(digest);
}

} // namespace VornChecksum
