#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kelo/core/crypto/OTPAlgorithm.h"

// One parsed one-time-password setup. It validates nothing: codes check digits, period and secret when
// they are computed.
struct OTPConfiguration {
    std::string secretBase32;
    std::string issuer;
    std::string accountName;
    OTPAlgorithm algorithm = OTPAlgorithm::sha1;
    std::int64_t digits = 6;
    std::int64_t period = 30;
    bool isHOTP = false;
    std::uint64_t counter = 0;

    bool operator==(const OTPConfiguration&) const = default;
};

void to_json(nlohmann::json& json, const OTPConfiguration& configuration);
// Every key is required; a missing key or a wrong type throws VornJson::Error naming the key.
void from_json(const nlohmann::json& json, OTPConfiguration& configuration);
