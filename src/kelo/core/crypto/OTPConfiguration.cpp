#include "kelo/core/crypto/OTPConfiguration.h"

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const OTPConfiguration& configuration)
{
    json = nlohmann::json::object();
    json["secretBase32"] = configuration.secretBase32;
    json["issuer"] = configuration.issuer;
    json["accountName"] = configuration.accountName;
    json["algorithm"] = configuration.algorithm;
    json["digits"] = configuration.digits;
    json["period"] = configuration.period;
    json["isHOTP"] = configuration.isHOTP;
    json["counter"] = configuration.counter;
}

void from_json(const nlohmann::json& json, OTPConfiguration& configuration)
{
    const auto& object = VornJson::requireObject(json, "OTPConfiguration");
    OTPConfiguration decoded;
    decoded.secretBase32 = VornJson::requireString(object, "secretBase32");
    decoded.issuer = VornJson::requireString(object, "issuer");
    decoded.accountName = VornJson::requireString(object, "accountName");
    decoded.algorithm = VornJson::require(object, "algorithm").get<OTPAlgorithm>();
    decoded.digits = VornJson::requireInt64(object, "digits");
    decoded.period = VornJson::requireInt64(object, "period");
    decoded.isHOTP = VornJson::requireBool(object, "isHOTP");
    const auto& counter = VornJson::require(object, "counter");
    // nlohmann keeps every non-negative integer as unsigned; a float, sign or other type is refused.
    if (!counter.is_number_unsigned()) {
        throw VornJson::Error("counter", "expected an unsigned 64-bit integer");
    }
    decoded.counter = counter.get<std::uint64_t>();
    configuration = std::move(decoded);
}
