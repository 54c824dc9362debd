/*
 * Converts the device sign-in reply to and from JSON through one field table, so reading and
 * writing use the same keys.
 */
#include "vornkit/credits/VornDeviceSignInStart.h"

#include "vornkit/json/VornJsonFields.h"

namespace {

const auto& deviceSignInStartFields()
{
    using VornJsonFields::field;
    using S = VornDeviceSignInStart;
    // Built on the first call, which C++ makes thread-safe for a static local, and then shared by
    // later calls.
    static const auto table = VornJsonFields::table<S>(
        "device sign-in", field("device_code", &S::deviceCode), field("user_code", &S::userCode),
        field("verification_uri", &S::verificationURI),
        field("verification_uri_complete", &S::verificationURIComplete), field("expires_in", &S::expiresIn),
        field("interval", &S::interval));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornDeviceSignInStart& start)
{
    json = VornJsonFields::write(start, deviceSignInStartFields());
}

void from_json(const nlohmann::json& json, VornDeviceSignInStart& start)
{
    // Assigned after the read returns, so a read that throws leaves `start` as it was.
    start = VornJsonFields::read(json, deviceSignInStartFields());
}
