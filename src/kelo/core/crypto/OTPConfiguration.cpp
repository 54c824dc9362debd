/*
 * Converts an OTPConfiguration to and from JSON, with one field table driving both directions so
 * that they cannot drift apart.
 */
#include "kelo/core/crypto/OTPConfiguration.h"

#include "vornkit/json/VornJsonFields.h"

namespace {

// The quoted names are the stored keys: a member can be renamed freely, but changing a key makes
// records written earlier unreadable.
const auto oTPConfigurationFields = VornJsonFields::table<OTPConfiguration>(
    "OTPConfiguration",
    VornJsonFields::field("secretBase32", &OTPConfiguration::secretBase32),
    VornJsonFields::field("issuer", &OTPConfiguration::issuer),
    VornJsonFields::field("accountName", &OTPConfiguration::accountName),
    VornJsonFields::field("algorithm", &OTPConfiguration::algorithm),
    VornJsonFields::field("digits", &OTPConfiguration::digits),
    VornJsonFields::field("period", &OTPConfiguration::period),
    VornJsonFields::field("isHOTP", &OTPConfiguration::isHOTP),
    VornJsonFields::field("counter", &OTPConfiguration::counter));

} // namespace

void to_json(nlohmann::json& json, const OTPConfiguration& configuration)
{
    json = VornJsonFields::write(configuration, oTPConfigurationFields);
}

void from_json(const nlohmann::json& json, OTPConfiguration& configuration)
{
    // The assignment happens only after the whole read has succeeded, so a throw leaves the
    // caller's object as it was.
    configuration = VornJsonFields::read(json, oTPConfigurationFields);
}
