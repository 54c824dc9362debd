#include "kelo/core/crypto/OTPCodeSnapshot.h"

std::string OTPCodeSnapshot::formattedCode() const
{
    // Codes are ASCII digits, so bytes are characters.
    if (code.size() < 6) {
        return code;
    }
    const std::size_t half = code.size() / 2;
    return code.substr(0, half) + " " + code.substr(half);
}
