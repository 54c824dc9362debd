#include "vornkit/core/VornUUID.h"

#include "vornkit/security/VornRandomSource.h"

namespace {

constexpr char upperDigits[] = "0123456789ABCDEF";
constexpr char lowerDigits[] = "0123456789abcdef";

// Positions of the hyphens in the 8-4-4-4-12 form.
constexpr bool isHyphenPosition(std::size_t i) noexcept { return i == 8 || i == 13 || i == 18 || i == 23; }

int hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string render(const VornUUID::Bytes& bytes, const char* digits)
{
    std::string text;
    text.reserve(VornUUID::textLength);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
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
    source.fill(bytes);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return VornUUID(bytes);
}

VornUUID VornUUID::random() { return random(VornSystemRandomSource::shared()); }

std::optional<VornUUID> VornUUID::parse(std::string_view text) noexcept
{
    if (text.size() != textLength) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t byteIndex = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isHyphenPosition(i + 1)) {
            return std::nullopt;
        }
        bytes[byteIndex++] = static_cast<std::uint8_t>((high << 4) | low);
        i += 2;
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
