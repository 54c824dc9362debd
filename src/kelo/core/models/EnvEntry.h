#pragma once

#include <string>
#include <tuple>

#include "kelo/core/models/VaultCoding.h"
#include "kelo/core/models/VaultField.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "vornkit/core/VornUUID.h"

// One variable of a .env bundle. Decoding requires all five keys.
struct EnvEntry {
    VornUUID id;
    std::string key;
    std::string value;
    bool isSecret = false;
    std::string comment; // empty when the entry has none

    // Texts compare under canonical equivalence.
    [[nodiscard]] bool operator==(const EnvEntry& other) const;

    [[nodiscard]] VaultCoding::Json toJson() const;
    // The same JSON as toJson(), written straight into the vault's text.
    void writeJson(VaultJsonWriter& writer) const;
    [[nodiscard]] static EnvEntry fromJson(const VaultCoding::Json& json, const std::string& path = "envEntry");
};

void to_json(nlohmann::json& json, const EnvEntry& entry);
void from_json(const nlohmann::json& json, EnvEntry& entry);

// The stored keys, in the order decoding checks them (see VaultRecordFields in VaultField.h).
template <>
struct VaultRecordFields<EnvEntry> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("id", &EnvEntry::id),           vaultField("key", &EnvEntry::key),
        vaultField("value", &EnvEntry::value),     vaultField("isSecret", &EnvEntry::isSecret),
        vaultField("comment", &EnvEntry::comment),
    };
};
