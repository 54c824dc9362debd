/*
 * Turns plain text or pairs of hexadecimal digits into byte vectors.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Byte helpers for test vectors written as text or hexadecimal.
namespace VornTestBytes {

inline std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> fromHex(std::string_view hex)
{
    // Each byte takes two digits, so "abc" is refused rather than read with a lone last digit.
    if (hex.size() % 2 != 0) {
        throw std::invalid_argument("odd hex length");
    }
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 2);
    // "0aff" is read as "0a" and "ff" and gives 10 and 255.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

} // namespace VornTestBytes
