#include "vornkit/security/VornSecureBuffer.h"

#include <openssl/crypto.h>
#include <string.h>

#include <atomic>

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

bool VornSecureBuffer::equals(std::span<const std::uint8_t> other) const noexcept
{
    return vornConstantTimeEquals(bytes(), other);
}

bool vornConstantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    if (a.empty()) {
        return true;
    }
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
