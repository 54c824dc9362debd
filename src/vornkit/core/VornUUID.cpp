/*
 * Makes, reads and writes UUIDs as 16 bytes in text order. Parsing and rendering share the
 * 8-4-4-4-12 layout, so text that parses comes back the same from `string` apart from letter case.
 */
#include "vornkit/core/VornUUID.h"

#include <array>
#include <cstdint>

#include "vornkit/core/VornRandomSource.h"

namespace {

constexpr char upperDigits[] = "0123456789ABCDEF";
constexpr char lowerDigits[] = "0123456789abcdef";

// Value of each byte as a hex digit, -1 for any other byte. A vault holds tens of thousands of identifiers, so
// parsing is a table lookup per character.
constexpr std::array<std::int8_t, 256> hexDigitValues = [] {
    std::array<std::int8_t, 256> table{};
    // Zero is a valid digit value, so the table is filled with -1 before the digits are set.
    table.fill(-1);
    for (int i = 0; i < 10; ++i) {
        table[static_cast<std::size_t>('0' + i)] = static_cast<std::int8_t>(i);
    }
    for (int i = 0; i < 6; ++i) {
        table[static_cast<std::size_t>('a' + i)] = static_cast<std::int8_t>(10 + i);
        table[static_cast<std::size_t>('A' + i)] = static_cast<std::int8_t>(10 + i);
    }
    return table;
}();

// Where each byte's two digits start in the 8-4-4-4-12 form.
constexpr std::array<std::uint8_t, 16> digitOffsets = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

std::string render(const VornUUID::Bytes& bytes, const char* digits)
{
    std::string text;
    text.reserve(VornUUID::textLength);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The bytes after which a group ends are 3, 5, 7 and 9, which puts the hyphens at text
        // positions 8, 13, 18 and 23, where `parse` looks for them.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace

VornUUID VornUUID::random(VornRandomSource& source)
{
    Bytes bytes{};
    // An exception from the source passes through here, before a UUID exists.
    source.fill(bytes);
    // The fixed bits go in after the fill, which would overwrite them. A byte of 0xB7 becomes
    // 0x47, so the third group starts with 4.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return VornUUID(bytes);
}

VornUUID VornUUID::random() { return random(VornSystemRandomSource::shared()); }

std::optional<VornUUID> VornUUID::parse(std::string_view text) noexcept
{
    // The length is tested first, which keeps the fixed positions here and in the loop within the
    // text.
    if (text.size() != textLength || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return std::nullopt;
    }
    Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast to unsigned char keeps bytes above 127 from becoming a negative index where
        // char is signed.
        const int high = hexDigitValues[static_cast<unsigned char>(text[digitOffsets[i]])];
        const int low = hexDigitValues[static_cast<unsigned char>(text[digitOffsets[i] + 1U])];
        // Digit values are 0 to 15, so the combined value is negative exactly when one of the two
        // is -1.
        if ((high | low) < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return VornUUID(bytes);
}

std::string VornUUID::string() const { return render(m_bytes, upperDigits); }

std::string VornUUID::lowercaseString() const { return render(m_bytes, lowerDigits); }

std::size_t std::hash<VornUUID>::operator()(const VornUUID& uuid) const noexcept
{
    // FNV-1a over the 16 bytes: random UUIDs need no stronger mixing.
    std::uint64_t h = 1469598103934665603ULL;
    for (std::uint8_t b : uuid.bytes()) {
        h ^= b;
        h *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(h);
}
