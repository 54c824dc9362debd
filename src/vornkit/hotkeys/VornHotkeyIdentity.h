#pragma once

#include <cstdint>

// What a registration hands to the platform and gets back with each press: the suite's signature, then the
// manager's id for that registration.
struct VornHotkeyIdentity {
    // The four characters "VORN" read as a big-endian number.
    static constexpr std::uint32_t vornSignature = (std::uint32_t{'V'} << 24) | (std::uint32_t{'O'} << 16) |
                                                   (std::uint32_t{'R'} << 8) | std::uint32_t{'N'};

    std::uint32_t signature = vornSignature;
    std::uint32_t id = 0;

    bool operator==(const VornHotkeyIdentity&) const = default;
};
