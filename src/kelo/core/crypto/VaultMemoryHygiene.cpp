#include "kelo/core/crypto/VaultMemoryHygiene.h"

namespace VaultMemoryHygiene {

void secureZero(std::vector<std::uint8_t>& bytes) noexcept
{
    if (bytes.empty()) {
        return;
    }
    vornSecureWipe(bytes.data(), bytes.size());
    bytes.clear();
}

void secureZero(std::string& text) noexcept
{
    if (text.empty()) {
        return;
    }
    // Wipe the whole capacity: a shortened string may still hold older characters past its end.
    vornSecureWipe(text.data(), text.capacity());
    text.clear();
}

void secureZero(VornSecureBuffer& buffer) noexcept
{
    buffer.wipe();
}

void secureZero(std::span<std::uint8_t> bytes) noexcept
{
    vornSecureWipe(bytes.data(), bytes.size());
}

} // namespace VaultMemoryHygiene
