#include "kelo/core/services/GeneratedSSHKeyPair.h"

#include <nlohmann/json.hpp>

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const GeneratedSSHKeyPair& pair)
{
    json = nlohmann::json{{"keyType", pair.keyType},
                          {"privateKeyPEM", pair.privateKeyPEM},
                          {"publicKeyOpenSSH", pair.publicKeyOpenSSH},
                          {"fingerprintSHA256", pair.fingerprintSHA256},
                          {"comment", pair.comment}};
}

void from_json(const nlohmann::json& json, GeneratedSSHKeyPair& pair)
{
    try {
        GeneratedSSHKeyPair decoded;
        decoded.keyType = SSHKeyTypes::decode(VornJson::requireString(json, "keyType"));
        decoded.privateKeyPEM = VornJson::requireString(json, "privateKeyPEM");
        decoded.publicKeyOpenSSH = VornJson::requireString(json, "publicKeyOpenSSH");
        decoded.fingerprintSHA256 = VornJson::requireString(json, "fingerprintSHA256");
        decoded.comment = VornJson::requireString(json, "comment");
        pair = std::move(decoded);
    } catch (const VornJson::Error& error) {
        throw SSHAndEnvError::operationFailed(std::string("Malformed SSH key pair: ") + error.what());
    }
}
