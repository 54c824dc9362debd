#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kelo/core/crypto/OTPAlgorithm.h"
#include "kelo/core/crypto/OTPBase32.h"
#include "kelo/core/crypto/OTPCodeSnapshot.h"
#include "kelo/core/crypto/OTPConfiguration.h"
#include "kelo/core/crypto/OTPError.h"
#include "vornkit/core/VornSecureBuffer.h"

// HOTP (RFC 4226) and TOTP (RFC 6238) over HMAC-SHA-1/256/512, RFC 4648 Base32, and the otpauth:// text form.
// Pure functions without shared mutable state; every failure is an OTPError.
namespace OTPEngine {

// Seconds since 1970 with fraction. A double keeps far instants (RFC 6238 tests the year 2603) that the
// nanosecond system clock cannot hold; system_clock::now() converts implicitly.
using Instant = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

inline constexpr std::int64_t minimumDigits = OTPConfiguration::minimumDigits;
inline constexpr std::int64_t maximumDigits = OTPConfiguration::maximumDigits;
inline constexpr std::int64_t minimumPeriodSeconds = OTPConfiguration::minimumPeriodSeconds;
inline constexpr std::int64_t maximumPeriodSeconds = OTPConfiguration::maximumPeriodSeconds;

// Base32 secrets (`OTPBase32`): lenient reading into a wiping buffer, writing without padding.
[[nodiscard]] inline VornSecureBuffer decodeBase32(std::string_view text) { return OTPBase32::decode(text); }
[[nodiscard]] inline std::string encodeBase32(std::span<const std::uint8_t> bytes) { return OTPBase32::encode(bytes); }

// Digits are checked first (unsupportedDigits), then the secret must not be empty (invalidBase32).
[[nodiscard]] std::string generateHOTP(std::span<const std::uint8_t> secret, std::uint64_t counter, std::int64_t digits,
                                       OTPAlgorithm algorithm);
// The period must lie in 1...300; instants before 1970 count as 1970.
[[nodiscard]] std::string generateTOTP(std::span<const std::uint8_t> secret, Instant at, std::int64_t period,
                                       std::int64_t digits, OTPAlgorithm algorithm);
[[nodiscard]] std::string generateTOTP(std::string_view base32Secret, Instant at, std::int64_t period,
                                       std::int64_t digits, OTPAlgorithm algorithm);

// The current and next code with the countdown. Checks the secret, then (TOTP) the period (at least 1, no upper
// bound here), then the digits.
[[nodiscard]] OTPCodeSnapshot snapshot(const OTPConfiguration& configuration, Instant at);
// parseURIOrSecret then snapshot; any failure gives nothing.
[[nodiscard]] std::optional<OTPCodeSnapshot> snapshot(std::string_view uriOrSecret, Instant at);

// otpauth://totp|hotp/<label>?secret=...; throws invalidURI, unsupportedScheme, invalidBase32, unsupportedDigits,
// unsupportedPeriod, in the order of the checks.
[[nodiscard]] OTPConfiguration parseURI(std::string_view text);
// An otpauth URI (any case of the prefix) or a bare Base32 secret; blank text is invalidURI.
[[nodiscard]] OTPConfiguration parseURIOrSecret(std::string_view text);
// The canonical URI of a configuration; never fails and validates nothing.
[[nodiscard]] std::string buildURI(const OTPConfiguration& configuration);

} // namespace OTPEngine
