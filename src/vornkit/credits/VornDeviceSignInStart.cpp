#include "vornkit/credits/VornDeviceSignInStart.h"

#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const VornDeviceSignInStart& start)
{
    json = {{"device_code", start.deviceCode},
            {"user_code", start.userCode},
            {"verification_uri", start.verificationURI},
            {"verification_uri_complete", start.verificationURIComplete},
            {"expires_in", start.expiresIn},
            {"interval", start.interval}};
}

void from_json(const nlohmann::json& json, VornDeviceSignInStart& start)
{
    using namespace VornJson;
    const auto& o = requireObject(json, "device sign-in");
    VornDeviceSignInStart s;
    s.deviceCode = requireString(o, "device_code");
    s.userCode = requireString(o, "user_code");
    s.verificationURI = requireString(o, "verification_uri");
    s.verificationURIComplete = requireString(o, "verification_uri_complete");
    s.expiresIn = requireInt64(o, "expires_in");
    s.interval = requireInt64(o, "interval");
    start = std::move(s);
}
