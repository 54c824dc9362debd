#pragma once

#include <string>
#include <string_view>

#include "kelo/core/crypto/OTPConfiguration.h"

// The otpauth:// key-URI text form of an OTPConfiguration, and the bare-secret shorthand items may store
// instead. Reached through OTPEngine::parseURI, parseURIOrSecret and buildURI.
namespace OTPAuthURI {

// The label written when a configuration has neither issuer nor account.
inline constexpr std::string_view fallbackLabel = "VornKelo";

[[nodiscard]] OTPConfiguration parse(std::string_view text);
[[nodiscard]] OTPConfiguration parseOrSecret(std::string_view text);
// Label and query values are percent-encoded (everything outside the unreserved set, except ':' and '@' in
// the label), so '&', '=', '+' and '#' in an issuer survive the round trip.
[[nodiscard]] std::string build(const OTPConfiguration& configuration);

} // namespace OTPAuthURI
