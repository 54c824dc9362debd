/*
 * Turns Base32 text into key bytes and back with a 32-bit shift register: new bits enter at the
 * low end, and finished groups are read from above them. At most 12 bits are pending at once, so
 * bits already written out may fall off the high end unnoticed.
 */
#include "kelo/core/crypto/OTPBase32.h"

#include <cstdint>

#include "kelo/core/crypto/OTPError.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

constexpr std::string_view base32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::size_t base32BitsPerCharacter = 5;

// Knows upper case only, so decode has to raise the case before it asks.
[[nodiscard]] int base32Value(char c) noexcept
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= '2' && c <= '7') {
        return c - '2' + 26;
    }
    return -1;
}

} // namespace

namespace OTPBase32 {

VornSecureBuffer decode(std::string_view text)
{
    const std::string cleaned = VornPlainText::removing(VornPlainText::asciiUpper(text), " -\n\r=");
    if (cleaned.empty()) {
        throw OTPError::invalidBase32();
    }
    VornSecureBuffer bytes;
    std::uint32_t buffer = 0;
    std::size_t bitCount = 0;
    for (const char c : cleaned) {
        const int value = base32Value(c);
        if (value < 0) {
            throw OTPError::invalidBase32();
        }
        // The text MY gives 12 and 24: after ten bits the register holds 408, 408 >> 2 yields the
        // byte 0x66, and two bits stay behind.
        buffer = (buffer << base32BitsPerCharacter) | static_cast<std::uint32_t>(value);
        bitCount += base32BitsPerCharacter;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<std::uint8_t>((buffer >> bitCount) & 0xFF));
        }
    }
    // The buffer held key bits; wipe it like the key itself.
    vornSecureWipe(&buffer, sizeof buffer);
    // A lone character passes the alphabet check, but its five bits complete no byte.
    if (bytes.empty()) {
        throw OTPError::invalidBase32();
    }
    return bytes;
}

std::string encode(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve((bytes.size() * 8 + base32BitsPerCharacter - 1) / base32BitsPerCharacter);
    std::uint32_t buffer = 0;
    std::size_t bitCount = 0;
    for (const std::uint8_t byte : bytes) {
        buffer = (buffer << 8) | byte;
        bitCount += 8;
        while (bitCount >= base32BitsPerCharacter) {
            bitCount -= base32BitsPerCharacter;
            out.push_back(base32Alphabet[(buffer >> bitCount) & 31]);
        }
    }
    // One to four bits can remain and are filled with zeros on the right: the byte 0x66 leaves
    // 110, which becomes 11000, so the text is MY.
    if (bitCount > 0) {
        out.push_back(base32Alphabet[(buffer << (base32BitsPerCharacter - bitCount)) & 31]);
    }
    return out;
}

} // namespace OTPBase32
