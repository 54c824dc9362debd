#pragma once

#include <cstdint>
#include <string>

// One computed state of a configuration at one instant: what the live code displays draw.
struct OTPCodeSnapshot {
    std::string code;
    std::string nextCode;
    std::int64_t remainingSeconds = 0; // 0 for HOTP
    std::int64_t period = 0;
    double progress = 1.0; // share of the current step still left, 1.0 at its start; 1.0 for HOTP

    bool operator==(const OTPCodeSnapshot&) const = default;

    // The code split in two halves for reading: 123 456, 123 4567, 1234 5678; shorter codes unchanged.
    [[nodiscard]] std::string formattedCode() const;
};
