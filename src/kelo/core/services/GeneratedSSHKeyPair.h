#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kelo/core/services/SSHKeyType.h"

// A key pair fresh from ssh-keygen, as the vault stores it.
struct GeneratedSSHKeyPair {
    SSHKeyType keyType = SSHKeyType::ed25519;
    // The private key file exactly as ssh-keygen wrote it, final line break included.
    std::string privateKeyPEM;
    // The public key line ("type blob comment"), trimmed.
    std::string publicKeyOpenSSH;
    // "SHA256:..." of the public key, or "SHA256:unknown".
    std::string fingerprintSHA256;
    std::string comment;

    bool operator==(const GeneratedSSHKeyPair&) const = default;
};

void to_json(nlohmann::json& json, const GeneratedSSHKeyPair& pair);
void from_json(const nlohmann::json& json, GeneratedSSHKeyPair& pair);
