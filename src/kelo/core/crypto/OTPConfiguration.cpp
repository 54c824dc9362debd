#include "kelo/core/crypto/OTPConfiguration.h"

#include <tuple>

#include "vornkit/json/RequiredJsonFields.h"

namespace {

constexpr std::tuple oTPConfigurationFields{
    RequiredJsonFields::field("secretBase32", &OTPConfiguration::secretBase32),
    RequiredJsonFields::field("issuer", &OTPConfiguration::issuer),
    RequiredJsonFields::field("accountName", &OTPConfiguration::accountName),
    RequiredJsonFields::field("algorithm", &OTPConfiguration::algorithm),
    RequiredJsonFields::field("digits", &OTPConfiguration::digits),
    RequiredJsonFields::field("period", &OTPConfiguration::period),
    RequiredJsonFields::field("isHOTP", &OTPConfiguration::isHOTP),
    RequiredJsonFields::field("counter", &OTPConfiguration::counter),
};

} // namespace

void to_json(nlohmann::json& json, const OTPConfiguration& configuration)
{
    RequiredJsonFields::encode(json, configuration, oTPConfigurationFields);
}

void from_json(const nlohmann::json& json, OTPConfiguration& configuration)
{
    RequiredJsonFields::decode(json, configuration, "OTPConfiguration", oTPConfigurationFields);
}
