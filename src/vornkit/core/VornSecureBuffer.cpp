/*
 * Zeroes memory that held secrets, maps the large blocks the wiping allocator asks for, and
 * compares secrets without leaking where they differ. The allocator wipes a block, reports it to
 * the observer, then frees it, so the observer must read the bytes during its call.
 */
#include "vornkit/core/VornSecureBuffer.h"

#include <openssl/crypto.h>
#include <string.h>
#include <sys/mman.h>

#include <atomic>
#include <new>

namespace {
std::atomic<VornSecureWipeTesting::ReleaseObserver> releaseObserver{nullptr};
} // namespace

namespace VornSecureWipeTesting {

void setReleaseObserver(ReleaseObserver observer) noexcept
{
    releaseObserver.store(observer);
}

void released(const void* data, std::size_t size) noexcept
{
    // The pointer is loaded once into a local, so a concurrent reset to null cannot fall between
    // the test and the call.
    if (const ReleaseObserver observer = releaseObserver.load(std::memory_order_relaxed); observer != nullptr) {
        observer(static_cast<const std::uint8_t*>(data), size);
    }
}

} // namespace VornSecureWipeTesting

void vornSecureWipe(void* data, std::size_t size) noexcept
{
    if (data != nullptr && size > 0) {
        // glibc's explicit_bzero is its vectorised memset behind a barrier the optimiser cannot remove; a vault's
        // plaintext is megabytes, where OPENSSL_cleanse's plain loop shows in a profile.
        ::explicit_bzero(data, size);
    }
}

void vornSecureWipe(std::string& text) noexcept
{
    // The wipe runs to the capacity because characters of an earlier, longer value can remain past
    // the current end.
    vornSecureWipe(text.data(), text.capacity());
    text.clear();
}

void vornSecureWipe(std::vector<std::uint8_t>& bytes) noexcept
{
    vornSecureWipe(bytes.data(), bytes.capacity());
    bytes.clear();
}

void* vornSecureMapBlock(std::size_t bytes)
{
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not null; bad_alloc is what containers expect from an
    // allocator.
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Advice only: a kernel without either keeps the block as it is.
    (void)::madvise(block, bytes, MADV_DONTDUMP);
    (void)::madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void vornSecureUnmapBlock(void* block, std::size_t bytes) noexcept
{
    (void)::munmap(block, bytes);
}

void vornAdviseLargePages(void* block, std::size_t bytes) noexcept
{
    constexpr std::uintptr_t largePage = std::uintptr_t{1} << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    // The start is rounded up and the end down to 2 MiB, so the advice stays inside the block. For
    // 5 MiB at 0x300000 the range is 0x400000 to 0x800000, two large pages; a block with no whole
    // page gets no advice.
    const std::uintptr_t first = (begin + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(largePage - 1);
    if (block != nullptr && last > first) {
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

bool VornSecureBuffer::equals(std::span<const std::uint8_t> other) const noexcept
{
    return vornConstantTimeEquals(bytes(), other);
}

bool vornConstantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept
{
    // Unequal lengths return at once, so the length itself is not hidden, just the content.
    if (a.size() != b.size()) {
        return false;
    }
    if (a.empty()) {
        return true;
    }
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
