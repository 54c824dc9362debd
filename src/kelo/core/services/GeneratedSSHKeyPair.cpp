/*
 * Converts a generated SSH key pair to and from JSON through one field table, so reading and
 * writing share the same keys. The key type passes through a codec of its own, which must be
 * declared before the table that uses it.
 */
#include "kelo/core/services/GeneratedSSHKeyPair.h"

#include <nlohmann/json.hpp>

#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/json/VornJsonFields.h"

// The raw text; a value that is not a text is the JSON key's fault, any other text the key type's.
template <>
struct VornJsonFields::Codec<SSHKeyType> {
    static Json write(SSHKeyType value, std::string_view) { return std::string(rawValue(value)); }
    static SSHKeyType read(const Json& value, std::string_view key)
    {
        return SSHKeyTypes::decode(VornJson::asString(value, key));
    }
};

namespace {

// Built on the first call and kept for the rest of the run; a new member of the struct needs an
// entry here to be stored.
const auto& generatedSSHKeyPairFields()
{
    using VornJsonFields::field;
    using S = GeneratedSSHKeyPair;
    static const auto table = VornJsonFields::table<S>(
        "SSH key pair", field("keyType", &S::keyType), field("privateKeyPEM", &S::privateKeyPEM),
        field("publicKeyOpenSSH", &S::publicKeyOpenSSH), field("fingerprintSHA256", &S::fingerprintSHA256),
        field("comment", &S::comment));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const GeneratedSSHKeyPair& pair)
{
    json = VornJsonFields::write(pair, generatedSSHKeyPairFields());
}

void from_json(const nlohmann::json& json, GeneratedSSHKeyPair& pair)
{
    // `pair` is assigned only once the whole read has succeeded, so a failure leaves it as it was.
    // Only VornJson::Error is rewrapped; other exceptions pass through as thrown.
    try {
        pair = VornJsonFields::read(json, generatedSSHKeyPairFields());
    } catch (const VornJson::Error& error) {
        throw SSHAndEnvError::operationFailed(std::string("Malformed SSH key pair: ") + error.what());
    }
}
