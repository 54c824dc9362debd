/*
 * Converts SSH key types to and from their raw text, and gives their labels. Reading goes through
 * fromRaw, which compares the text with rawValue of each listed type, so both directions share one
 * set of texts. decode turns a miss into an error, and from_json relies on it.
 */
#include "kelo/core/services/SSHKeyType.h"

#include <string>

#include <nlohmann/json.hpp>

#include "kelo/core/services/SSHAndEnvError.h"

std::string_view rawValue(SSHKeyType type) noexcept
{
    switch (type) {
    case SSHKeyType::ed25519: return "ed25519";
    case SSHKeyType::rsa4096: return "rsa4096";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "ed25519";
}

std::string_view displayName(SSHKeyType type) noexcept
{
    switch (type) {
    case SSHKeyType::ed25519: return "Ed25519 (Modern, Recommended)";
    case SSHKeyType::rsa4096: return "RSA 4096-bit (Legacy Compatible)";
    }
    return "";
}

std::optional<SSHKeyType> SSHKeyTypes::fromRaw(std::string_view raw) noexcept
{
    // A new type must also be added to allSSHKeyTypes, or its raw text is not recognised here.
    for (SSHKeyType type : allSSHKeyTypes) {
        if (rawValue(type) == raw) {
            return type;
        }
    }
    return std::nullopt;
}

SSHKeyType SSHKeyTypes::decode(std::string_view raw)
{
    if (std::optional<SSHKeyType> type = fromRaw(raw)) {
        return *type;
    }
    throw SSHAndEnvError::operationFailed("Unknown SSH key type: " + std::string(raw));
}

void to_json(nlohmann::json& json, SSHKeyType type)
{
    json = std::string(rawValue(type));
}

void from_json(const nlohmann::json& json, SSHKeyType& type)
{
    // Tested first so that a number or null gives this area's error and not the JSON library's
    // type error from get_ref.
    if (!json.is_string()) {
        throw SSHAndEnvError::operationFailed("SSH key type must be a text value");
    }
    type = SSHKeyTypes::decode(json.get_ref<const std::string&>());
}
