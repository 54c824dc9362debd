#include "kelo/core/services/LocalSSHKeyFile.h"

#include <nlohmann/json.hpp>

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/json/VornJson.h"

void to_json(nlohmann::json& json, const LocalSSHKeyFile& key)
{
    json = nlohmann::json{{"name", key.name},
                          {"publicKeyURL", key.publicKeyURL.string()},
                          {"keyType", key.keyType},
                          {"fingerprint", key.fingerprint},
                          {"comment", key.comment},
                          {"publicKeyText", key.publicKeyText}};
    if (key.privateKeyURL) {
        json["privateKeyURL"] = key.privateKeyURL->string();
    }
}

void from_json(const nlohmann::json& json, LocalSSHKeyFile& key)
{
    try {
        LocalSSHKeyFile decoded;
        decoded.name = VornJson::requireString(json, "name");
        decoded.publicKeyURL = VornJson::requireString(json, "publicKeyURL");
        if (std::optional<std::string> privateKey = VornJson::optionalString(json, "privateKeyURL")) {
            decoded.privateKeyURL = *privateKey;
        }
        decoded.keyType = VornJson::requireString(json, "keyType");
        decoded.fingerprint = VornJson::requireString(json, "fingerprint");
        decoded.comment = VornJson::requireString(json, "comment");
        decoded.publicKeyText = VornJson::requireString(json, "publicKeyText");
        key = std::move(decoded);
    } catch (const VornJson::Error& error) {
        throw SSHAndEnvError::operationFailed(std::string("Malformed local SSH key record: ") + error.what());
    }
}
