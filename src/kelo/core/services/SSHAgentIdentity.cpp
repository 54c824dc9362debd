/*
 * Converts an ssh-agent identity to and from JSON through one shared field table, so both
 * directions use the same keys.
 */
#include "kelo/core/services/SSHAgentIdentity.h"

#include <nlohmann/json.hpp>

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/json/VornJsonFields.h"

namespace {

// Built on the first call and kept for later ones.
const auto& sshAgentIdentityFields()
{
    using VornJsonFields::field;
    using S = SSHAgentIdentity;
    static const auto table = VornJsonFields::table<S>(
        "ssh-agent identity", field("bitLength", &S::bitLength), field("fingerprint", &S::fingerprint),
        field("comment", &S::comment), field("keyType", &S::keyType));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const SSHAgentIdentity& identity)
{
    json = VornJsonFields::write(identity, sshAgentIdentityFields());
}

void from_json(const nlohmann::json& json, SSHAgentIdentity& identity)
{
    try {
        // Assigned only after the read has returned, so a failed read leaves `identity` as it was.
        identity = VornJsonFields::read(json, sshAgentIdentityFields());
    } catch (const VornJson::Error& error) {
        throw SSHAndEnvError::operationFailed(std::string("Malformed ssh-agent identity: ") + error.what());
    }
}
