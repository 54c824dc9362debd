/*
 * Checks an SSH public key blob field by field and keeps none of it. isWellFormed limits the size
 * and runs one Reader over the bytes: the leading type string must equal the line's type,
 * keyFields then reads what that type calls for, and nothing may remain. Each read consumes its
 * field, so calls must follow the order of the fields in the blob. A failed read fails the whole
 * check.
 */
#include "kelo/core/services/SSHPublicKeyBlob.h"

#include <bit>
#include <optional>
#include <string>

#include "kelo/core/crypto/SSHCurvePoint.h"

namespace SSHPublicKeyBlob {
namespace {

// Modulus sizes `ssh-keygen` accepts.
constexpr std::size_t minimumRSABits = 1024;
constexpr std::size_t maximumRSABits = 16384;
// DSA and RSA exponents, and DSA's other numbers, are bounded by the largest modulus.
constexpr std::size_t maximumIntegerBytes = maximumRSABits / 8 + 1;
constexpr std::size_t ed25519KeyBytes = 32;

// Reads the fields of a blob front to back; every read checks its length against what is left.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_rest(bytes) {}

    std::optional<std::span<const std::uint8_t>> string()
    {
        if (m_rest.size() < 4) {
            return std::nullopt;
        }
        // The length is big-endian: 00 00 00 0b announces 11 bytes. Each byte is widened before
        // its shift, so a high first byte cannot reach the sign bit of an int.
        const std::size_t length = (std::size_t {m_rest[0]} << 24) | (std::size_t {m_rest[1]} << 16) |
                                   (std::size_t {m_rest[2]} << 8) | std::size_t {m_rest[3]};
        m_rest = m_rest.subspan(4);
        // Comparing with what is left, rather than adding the length to a position, leaves no sum
        // that could overflow.
        if (length > m_rest.size()) {
            return std::nullopt;
        }
        // The field is a view into the caller's blob, not a copy.
        const std::span<const std::uint8_t> field = m_rest.first(length);
        m_rest = m_rest.subspan(length);
        return field;
    }

    bool text(std::string_view expected)
    {
        const auto field = string();
        return field && std::string_view(reinterpret_cast<const char*>(field->data()), field->size()) == expected;
    }

    // A non-negative mpint in its one canonical form (no needless leading zero), so that the bytes hashed are the
    // bytes OpenSSH would write for the same key; its size in bits, or nothing.
    std::optional<std::size_t> unsignedInteger()
    {
        // At most 2049 bytes: 2048 for a 16384-bit number and one leading zero that keeps it
        // positive.
        const auto field = string();
        if (!field || field->size() > maximumIntegerBytes) {
            return std::nullopt;
        }
        if (field->empty()) {
            // Zero is written with no bytes at all, so this is a successful read of 0 bits, not a
            // failure.
            return 0;
        }
        const std::uint8_t first = (*field)[0];
        if ((first & 0x80) != 0) {
            return std::nullopt; // negative
        }
        if (first == 0) {
            if (field->size() == 1 || ((*field)[1] & 0x80) == 0) {
                return std::nullopt; // a zero only a sign bit would need
            }
            // The leading zero carries only the sign: 00 80 is 128, and (2 - 1) * 8 gives its 8
            // bits.
            return (field->size() - 1) * 8;
        }
        // For 01 00 01, which is 65537, this is 2 * 8 plus the 1 bit used in the first byte, so
        // 17.
        return (field->size() - 1) * 8 + static_cast<std::size_t>(std::bit_width(first));
    }

    bool integers(int count)
    {
        for (int i = 0; i < count; ++i) {
            if (!unsignedInteger()) {
                return false;
            }
        }
        return true;
    }

    bool bytes(std::size_t size)
    {
        const auto field = string();
        return field && field->size() == size;
    }

    bool curvePoint(std::string_view curveName, SSHCurvePoint::Curve curve, std::size_t coordinateBytes)
    {
        if (!text(curveName)) {
            return false;
        }
        const auto point = string();
        // An uncompressed point is one marker byte and two coordinates, 65 bytes for nistp256; the
        // shorter compressed form fails on size before the curve is tested.
        return point && point->size() == 1 + 2 * coordinateBytes && SSHCurvePoint::isOnCurve(curve, *point);
    }

    [[nodiscard]] bool atEnd() const { return m_rest.empty(); }

private:
    std::span<const std::uint8_t> m_rest;
};

struct Curve {
    std::string_view name;
    SSHCurvePoint::Curve curve;
    std::size_t coordinateBytes;
};

std::optional<Curve> curveOf(std::string_view type)
{
    if (type == "ecdsa-sha2-nistp256" || type == "sk-ecdsa-sha2-nistp256@openssh.com") {
        return Curve {"nistp256", SSHCurvePoint::Curve::nistp256, 32};
    }
    if (type == "ecdsa-sha2-nistp384") {
        return Curve {"nistp384", SSHCurvePoint::Curve::nistp384, 48};
    }
    if (type == "ecdsa-sha2-nistp521") {
        // 521 bits need 66 bytes, since 65 hold only 520.
        return Curve {"nistp521", SSHCurvePoint::Curve::nistp521, 66};
    }
    return std::nullopt;
}

bool keyFields(std::string_view type, Reader& reader)
{
    if (type == "ssh-ed25519") {
        return reader.bytes(ed25519KeyBytes);
    }
    if (type == "sk-ssh-ed25519@openssh.com") {
        return reader.bytes(ed25519KeyBytes) && reader.string().has_value(); // the application
    }
    if (type == "ssh-rsa") {
        // The exponent comes before the modulus in the blob; separate statements fix that order of
        // reading.
        const auto exponent = reader.unsignedInteger();
        const auto modulus = reader.unsignedInteger();
        return exponent && modulus && *modulus >= minimumRSABits && *modulus <= maximumRSABits;
    }
    if (type == "ssh-dss") {
        return reader.integers(4); // p, q, g, y
    }
    if (const auto curve = curveOf(type)) {
        if (!reader.curvePoint(curve->name, curve->curve, curve->coordinateBytes)) {
            return false;
        }
        // Security key types carry one more string, the application, after the point; its content
        // is not restricted.
        return !type.starts_with("sk-") || reader.string().has_value();
    }
    return false;
}

} // namespace

bool isWellFormed(std::string_view lineType, std::span<const std::uint8_t> blob)
{
    if (blob.size() > maximumBytes) {
        return false;
    }
    Reader reader(blob);
    // The && operators run the reads from left to right and stop at the first failure; atEnd means
    // something only after all fields are read.
    return reader.text(lineType) && keyFields(lineType, reader) && reader.atEnd();
}

} // namespace SSHPublicKeyBlob
