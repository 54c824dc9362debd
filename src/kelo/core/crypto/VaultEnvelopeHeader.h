#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kelo/core/crypto/VaultHeaderLayout.h"

// A decoded header. Decoding accepts only version 1 with a round count in range, so a decoded value always
// re-encodes to the bytes it came from.
struct VaultEnvelopeHeader {
    std::string magic = "VKV1";
    std::uint8_t version = VaultHeader::formatVersion;
    std::uint32_t kdfRounds = VaultHeader::defaultKDFRounds;
    std::array<std::uint8_t, VaultHeader::saltSize> salt{};
    std::array<std::uint8_t, VaultHeader::nonceSize> nonce{};

    bool operator==(const VaultEnvelopeHeader&) const = default;
};
