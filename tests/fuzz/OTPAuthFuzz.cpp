// otpauth URIs and bare secrets: any input gives a configuration or OTPError; a configuration's own URI reads
// back with the same secret and code parameters (the period only for TOTP, the counter only for HOTP: each
// kind's URI carries only its own), and labels never hold NUL or invalid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelo/core/crypto/OTPAuthURI.h"
#include "kelo/core/crypto/OTPError.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

bool isCleanText(std::string_view text)
{
    return VornUtf8::isValid(text) && text.find('\0') == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto configuration = OTPAuthURI::parseOrSecret(text);
        if (!isCleanText(configuration.issuer) || !isCleanText(configuration.accountName)) {
            std::abort();
        }
        const auto again = OTPAuthURI::parse(OTPAuthURI::build(configuration));
        if (again.secretBase32 != configuration.secretBase32 || again.digits != configuration.digits ||
            (!configuration.isHOTP && again.period != configuration.period) || again.algorithm != configuration.algorithm ||
            again.isHOTP != configuration.isHOTP || (configuration.isHOTP && again.counter != configuration.counter)) {
            std::abort();
        }
    } catch (const OTPError&) {
    }
    return 0;
}
