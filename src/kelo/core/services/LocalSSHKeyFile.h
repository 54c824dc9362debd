#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// A public key found in the user's SSH folder, with its private half when one lies beside it.
struct LocalSSHKeyFile {
    // The public key file's name without its last extension (id_ed25519.pub gives id_ed25519).
    std::string name;
    std::filesystem::path publicKeyURL;
    // The same path without the last extension, when something exists there.
    std::optional<std::filesystem::path> privateKeyURL;
    // The first field of the public key line ("ssh-ed25519").
    std::string keyType;
    // "SHA256:..." of the public key, or "—" when it cannot be computed.
    std::string fingerprint;
    // The rest of the line after the key blob, or `name` when the line has no comment.
    std::string comment;
    // The file's text, trimmed.
    std::string publicKeyText;

    // The public key file's path.
    [[nodiscard]] std::string id() const { return publicKeyURL.string(); }

    bool operator==(const LocalSSHKeyFile&) const = default;
};

void to_json(nlohmann::json& json, const LocalSSHKeyFile& key);
void from_json(const nlohmann::json& json, LocalSSHKeyFile& key);
