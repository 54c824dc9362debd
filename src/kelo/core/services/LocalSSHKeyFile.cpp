/*
 * Turns a LocalSSHKeyFile into JSON and back through one table of fields, so that both directions
 * agree on the names.
 */
#include "kelo/core/services/LocalSSHKeyFile.h"

#include <nlohmann/json.hpp>

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/json/VornJsonFields.h"

namespace {

// The table is built on the first call and kept; a field missing here is neither written nor read.
const auto& localSSHKeyFileFields()
{
    using VornJsonFields::field;
    using S = LocalSSHKeyFile;
    static const auto table = VornJsonFields::table<S>(
        "local SSH key", field("name", &S::name), field("publicKeyURL", &S::publicKeyURL),
        field("privateKeyURL", &S::privateKeyURL), field("keyType", &S::keyType),
        field("fingerprint", &S::fingerprint), field("comment", &S::comment),
        field("publicKeyText", &S::publicKeyText));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const LocalSSHKeyFile& key)
{
    json = VornJsonFields::write(key, localSSHKeyFileFields());
}

void from_json(const nlohmann::json& json, LocalSSHKeyFile& key)
{
    // Only VornJson::Error is translated, with its text kept; other exceptions pass through.
    try {
        key = VornJsonFields::read(json, localSSHKeyFileFields());
    } catch (const VornJson::Error& error) {
        throw SSHAndEnvError::operationFailed(std::string("Malformed local SSH key record: ") + error.what());
    }
}
