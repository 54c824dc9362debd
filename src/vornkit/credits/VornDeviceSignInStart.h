#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// The gateway's reply to a device-code start; every key is required.
struct VornDeviceSignInStart {
    std::string deviceCode;
    std::string userCode;
    std::string verificationURI;
    std::string verificationURIComplete;
    std::int64_t expiresIn = 0; // seconds until the device code expires
    std::int64_t interval = 0;  // seconds the gateway asks between polls

    bool operator==(const VornDeviceSignInStart&) const = default;
};

void to_json(nlohmann::json& json, const VornDeviceSignInStart& start);
void from_json(const nlohmann::json& json, VornDeviceSignInStart& start);
