#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vornkit/security/VornSecureBuffer.h"

// Overwrites buffers that held secrets in a way the optimiser may not remove, then empties them.
namespace VaultMemoryHygiene {

void secureZero(std::vector<std::uint8_t>& bytes) noexcept;
void secureZero(std::string& text) noexcept;
void secureZero(VornSecureBuffer& buffer) noexcept;
// A fixed-size range cannot be emptied; it is only overwritten.
void secureZero(std::span<std::uint8_t> bytes) noexcept;

} // namespace VaultMemoryHygiene
