/*
 * Decides whether the bytes of an SSH public key's point name a real point on one of three NIST
 * curves, by letting OpenSSL decode them into temporary objects that are freed on return.
 */
#include "kelo/core/crypto/SSHCurvePoint.h"

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <memory>

namespace SSHCurvePoint {
namespace {

int curveNID(Curve curve)
{
    switch (curve) {
    case Curve::nistp256: return NID_X9_62_prime256v1;
    case Curve::nistp384: return NID_secp384r1;
    case Curve::nistp521: return NID_secp521r1;
    }
    return NID_undef; // unreachable
}

constexpr std::uint8_t uncompressedForm = 0x04;

} // namespace

bool isOnCurve(Curve curve, std::span<const std::uint8_t> point)
{
    if (point.empty() || point[0] != uncompressedForm) {
        return false;
    }
    const std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group(EC_GROUP_new_by_curve_name(curveNID(curve)),
                                                                    &EC_GROUP_free);
    if (!group) {
        ERR_clear_error();
        return false;
    }
    const std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> decoded(EC_POINT_new(group.get()), &EC_POINT_free);
    // The chain stops at the first failure, so the later checks only see a decoded point.
    // EC_POINT_oct2point also refuses a length that does not fit the curve: nistp256 needs 1 + 32
    // + 32 = 65 bytes.
    const bool onCurve = decoded &&
                         EC_POINT_oct2point(group.get(), decoded.get(), point.data(), point.size(), nullptr) == 1 &&
                         EC_POINT_is_at_infinity(group.get(), decoded.get()) == 0 &&
                         EC_POINT_is_on_curve(group.get(), decoded.get(), nullptr) == 1;
    ERR_clear_error();
    return onCurve;
}

} // namespace SSHCurvePoint
