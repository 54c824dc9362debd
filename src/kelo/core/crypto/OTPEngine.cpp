/*
 * Computes one-time codes: an instant becomes a step number, the step number an HMAC, and the HMAC
 * a short decimal with leading zeros. Each code is made by generateHOTP, which checks digits and
 * secret; the time-based functions derive its counter and check the period beforehand. Base32
 * secrets are first decoded into a wiping buffer, which must outlive the spans taken from it.
 */
#include "kelo/core/crypto/OTPEngine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "kelo/core/crypto/OTPAuthURI.h"
#include "kelo/core/crypto/OTPBase32.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

constexpr std::size_t counterMessageSize = 8;
constexpr std::size_t truncationWindowSize = 4;

// Without a default label, a compiler that warns about unhandled enumerators points here when an
// algorithm is added.
[[nodiscard]] VornHash::Algorithm hashOf(OTPAlgorithm algorithm) noexcept
{
    switch (algorithm) {
    case OTPAlgorithm::sha1:
        return VornHash::Algorithm::sha1;
    case OTPAlgorithm::sha256:
        return VornHash::Algorithm::sha256;
    case OTPAlgorithm::sha512:
        return VornHash::Algorithm::sha512;
    }
    return VornHash::Algorithm::sha1; // unreachable
}

// 32 bits hold results up to nine digits; generateHOTP lets at most eight through before it calls
// this.
[[nodiscard]] std::uint32_t powerOfTen(std::int64_t digits) noexcept
{
    std::uint32_t value = 1;
    for (std::int64_t i = 0; i < digits; ++i) {
        value *= 10;
    }
    return value;
}

[[nodiscard]] double secondsSince1970(OTPEngine::Instant at) noexcept
{
    const double seconds = at.time_since_epoch().count();
    // NaN compares false with everything, so it needs its own test to count as 1970 like a
    // negative time.
    return (std::isnan(seconds) || seconds < 0) ? 0.0 : seconds;
}

// Instants beyond what 64 bits of seconds hold are taken as the largest one rather than overflowing.
[[nodiscard]] std::uint64_t wholeSeconds(double seconds) noexcept
{
    const double whole = std::floor(seconds);
    // The limit lies just below 2^64, since casting a double outside the target's range is
    // undefined behaviour.
    return whole >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(whole);
}

void checkPeriod(std::int64_t period)
{
    if (period < OTPEngine::minimumPeriodSeconds || period > OTPEngine::maximumPeriodSeconds) {
        throw OTPError::unsupportedPeriod(period);
    }
}

} // namespace

namespace OTPEngine {


std::string generateHOTP(std::span<const std::uint8_t> secret, std::uint64_t counter, std::int64_t digits,
                         OTPAlgorithm algorithm)
{
    if (digits < minimumDigits || digits > maximumDigits) {
        throw OTPError::unsupportedDigits(digits);
    }
    if (secret.empty()) {
        throw OTPError::invalidBase32();
    }
    std::array<std::uint8_t, counterMessageSize> message{};
    for (std::size_t i = 0; i < counterMessageSize; ++i) {
        // Writes the counter big-endian, as HOTP requires: 258 ends the message with the bytes 1
        // and 2.
        message[counterMessageSize - 1 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
    }
    const std::vector<std::uint8_t> mac = VornHash::hmac(hashOf(algorithm), secret, message);
    // The low four bits of the last byte pick a start from 0 to 15, so the window can need 19
    // bytes; SHA-1, the shortest hash here, gives 20.
    const std::size_t offset = mac.back() & 0x0F;
    if (offset + truncationWindowSize > mac.size()) {
        throw std::logic_error("HMAC shorter than its truncation window"); // every supported hash is long enough
    }
    // Dropping the top bit leaves a 31-bit value, so the result does not depend on signed or
    // unsigned arithmetic.
    const std::uint32_t value = (std::uint32_t{mac[offset] & 0x7Fu} << 24) | (std::uint32_t{mac[offset + 1]} << 16) |
                                (std::uint32_t{mac[offset + 2]} << 8) | std::uint32_t{mac[offset + 3]};
    const std::uint32_t code = value % powerOfTen(digits);

    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, code);
    const std::string plain(buffer, result.ptr);
    // A six-digit code of 5231 prints as four characters and gets two zeros: 005231. The remainder
    // never has more than `digits` characters, so the subtraction cannot wrap.
    return std::string(static_cast<std::size_t>(digits) - plain.size(), '0') + plain;
}

std::string generateTOTP(std::span<const std::uint8_t> secret, Instant at, std::int64_t period, std::int64_t digits,
                         OTPAlgorithm algorithm)
{
    checkPeriod(period);
    const auto seconds = wholeSeconds(secondsSince1970(at));
    return generateHOTP(secret, seconds / static_cast<std::uint64_t>(period), digits, algorithm);
}

std::string generateTOTP(std::string_view base32Secret, Instant at, std::int64_t period, std::int64_t digits,
                         OTPAlgorithm algorithm)
{
    // Decoding runs first, so a bad secret is reported before a bad period.
    const VornSecureBuffer secret = decodeBase32(base32Secret);
    return generateTOTP(secret.bytes(), at, period, digits, algorithm);
}

OTPCodeSnapshot snapshot(const OTPConfiguration& configuration, Instant at)
{
    const VornSecureBuffer secret = decodeBase32(configuration.secretBase32);
    if (configuration.isHOTP) {
        std::string code =
            generateHOTP(secret.bytes(), configuration.counter, configuration.digits, configuration.algorithm);
        // At the largest counter the unsigned addition wraps to 0, so the next code is then that
        // of counter 0.
        std::string next =
            generateHOTP(secret.bytes(), configuration.counter + 1, configuration.digits, configuration.algorithm);
        return {std::move(code), std::move(next), 0, configuration.period, 1.0};
    }
    // A period of 600 passes here although generateTOTP refuses it. Zero has to be stopped before
    // the divisions below.
    if (configuration.period < minimumPeriodSeconds) {
        throw OTPError::unsupportedPeriod(configuration.period);
    }
    const double t = secondsSince1970(at);
    const auto period = static_cast<double>(configuration.period);
    const std::uint64_t counter =
        wholeSeconds(t) / static_cast<std::uint64_t>(configuration.period);
    // With a period of 30, second 59.6 has counter 1 and 0.4 left, shown as 1; at 60 the counter
    // is 2 and the full 30 return. An infinite instant makes fmod return NaN, for which std::max
    // yields its first argument, so 0.0 must stay first.
    const double left = std::max(0.0, period - std::fmod(t, period));
    const double rounded = std::ceil(left);
    // The period has no upper bound here, so a huge one is capped before the cast could leave the
    // range of int64.
    const std::int64_t remaining = rounded >= 9.2e18 ? std::numeric_limits<std::int64_t>::max()
                                                     : std::max<std::int64_t>(1, static_cast<std::int64_t>(rounded));
    const double progress = std::clamp(left / period, 0.0, 1.0);

    std::string code = generateHOTP(secret.bytes(), counter, configuration.digits, configuration.algorithm);
    std::string next = generateHOTP(secret.bytes(), counter + 1, configuration.digits, configuration.algorithm);
    return {std::move(code), std::move(next), remaining, configuration.period, progress};
}

std::optional<OTPCodeSnapshot> snapshot(std::string_view uriOrSecret, Instant at)
{
    // Only an OTPError becomes an empty result; other exceptions, such as a failed allocation,
    // still reach the caller.
    try {
        return snapshot(parseURIOrSecret(uriOrSecret), at);
    } catch (const OTPError&) {
        return std::nullopt;
    }
}

// This and the next two functions only forward, which keeps OTPAuthURI.h out of OTPEngine.h.
OTPConfiguration parseURI(std::string_view text)
{
    return OTPAuthURI::parse(text);
}

OTPConfiguration parseURIOrSecret(std::string_view text)
{
    return OTPAuthURI::parseOrSecret(text);
}

std::string buildURI(const OTPConfiguration& configuration)
{
    return OTPAuthURI::build(configuration);
}

} // namespace OTPEngine
