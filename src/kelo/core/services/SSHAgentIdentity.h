#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

// One key held by the running ssh-agent, as `ssh-add -l` lists it.
struct SSHAgentIdentity {
    std::int64_t bitLength = 0;
    // Normally "SHA256:...".
    std::string fingerprint;
    std::string comment;
    // The parenthesised type at the end of the line ("ED25519", "RSA"), or "SSH" when there is none.
    std::string keyType;

    // fingerprint + "-" + comment.
    [[nodiscard]] std::string id() const { return fingerprint + "-" + comment; }

    bool operator==(const SSHAgentIdentity&) const = default;
};

void to_json(nlohmann::json& json, const SSHAgentIdentity& identity);
void from_json(const nlohmann::json& json, SSHAgentIdentity& identity);
