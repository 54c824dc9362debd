#pragma once

#include <cstdint>
#include <span>

// The elliptic-curve points of OpenSSH's ECDSA public keys. Callers never see the crypto library.
namespace SSHCurvePoint {

enum class Curve { nistp256, nistp384, nistp521 };

// True when `point` is an uncompressed point (0x04, x, y) that lies on the curve; the point at infinity and
// coordinates outside the field are not.
[[nodiscard]] bool isOnCurve(Curve curve, std::span<const std::uint8_t> point);

} // namespace SSHCurvePoint
