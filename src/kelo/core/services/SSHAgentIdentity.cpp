#include "kelo/core/services/SSHAgentIdentity.h"

#include <nlohmann/json.hpp>

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const SSHAgentIdentity& identity)
{
    json = nlohmann::json{{"bitLength", identity.bitLength},
                          {"fingerprint", identity.fingerprint},
                          {"comment", identity.comment},
                          {"keyType", identity.keyType}};
}

void from_json(const nlohmann::json& json, SSHAgentIdentity& identity)
{
    try {
        SSHAgentIdentity decoded;
        decoded.bitLength = VornJson::requireInt64(json, "bitLength");
        decoded.fingerprint = VornJson::requireString(json, "fingerprint");
        decoded.comment = VornJson::requireString(json, "comment");
        decoded.keyType = VornJson::requireString(json, "keyType");
        identity = std::move(decoded);
    } catch (const VornJson::Error& error) {
        throw SSHAndEnvError::operationFailed(std::string("Malformed ssh-agent identity: ") + error.what());
    }
}
