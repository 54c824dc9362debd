#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kelo/core/crypto/OTPAlgorithm.h"

// One parsed one-time-password setup. It validates nothing: codes check digits, period and secret when
// they are computed.
struct OTPConfiguration {
    // The digits and TOTP periods a code can be computed with.
    static constexpr std::int64_t minimumDigits = 6;
    static constexpr std::int64_t maximumDigits = 8;
    static constexpr std::int64_t minimumPeriodSeconds = 1;
    static constexpr std::int64_t maximumPeriodSeconds = 300;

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
