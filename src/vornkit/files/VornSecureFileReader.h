#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "vornkit/files/VornFileReadError.h"
#include "vornkit/core/VornSecureBuffer.h"

// A file's bytes in one wiping buffer, followed by `padding` zero bytes a parser may read past the end
// (the vault decoder reads whole blocks). The buffer is sized once and never grows.
class VornPaddedSecureBytes {
public:
    VornPaddedSecureBytes() = default;
    VornPaddedSecureBytes(VornSecureBuffer storage, std::size_t size) : m_storage(std::move(storage)), m_size(size) {}

    [[nodiscard]] std::size_t size() const noexcept { return m_size; }
    [[nodiscard]] std::size_t padding() const noexcept { return m_storage.size() - m_size; }
    [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return m_storage.bytes().first(m_size); }
    [[nodiscard]] std::span<std::uint8_t> mutableBytes() noexcept { return m_storage.mutableBytes().first(m_size); }
    operator std::span<const std::uint8_t>() const noexcept { return bytes(); }
    void wipe() noexcept
    {
        m_storage.wipe();
        m_size = 0;
    }

private:
    VornSecureBuffer m_storage;
    std::size_t m_size = 0;
};

namespace VornSecureFileReader {

// Reads a regular file whole with one read pass into one buffer sized from the open descriptor's size. A FIFO
// is opened without blocking and, like a device or folder, refused as notRegularFile before any read; a file
// above `maxBytes` is refused as tooLarge before any read. A file that changes size while it is read is
// refused as a systemFailure (EIO) rather than read in part. Throws VornFileReadError only.
[[nodiscard]] VornPaddedSecureBytes read(const std::filesystem::path& path, std::uint64_t maxBytes,
                                         std::size_t padding = 0);

// Judges the first bytes of a file before the rest is read: the first `prefixSize` bytes (all of a shorter file)
// and the file's size. Throws to refuse the file.
using PrefixCheck = std::function<void(std::span<const std::uint8_t> prefix, std::uint64_t fileSize)>;

// The same, with the first `prefixSize` bytes handed to `checkPrefix` before any later byte is read, so a large
// file of the wrong kind costs one small read. What `checkPrefix` throws passes through; the buffer is wiped.
[[nodiscard]] VornPaddedSecureBytes read(const std::filesystem::path& path, std::uint64_t maxBytes,
                                         std::size_t padding, std::size_t prefixSize,
                                         const PrefixCheck& checkPrefix);

} // namespace VornSecureFileReader
