#pragma once

#include <chrono>
#include <string>
#include <tuple>

#include "kelo/core/models/VaultCoding.h"
#include "kelo/core/models/VaultField.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "vornkit/core/VornUUID.h"

// A password an item had before, and when it was replaced. Decoding requires all three keys.
struct PasswordHistoryEntry {
    VornUUID id;
    std::string value;
    std::chrono::sys_seconds changedAt;

    [[nodiscard]] bool operator==(const PasswordHistoryEntry& other) const;

    [[nodiscard]] VaultCoding::Json toJson() const;
    // The same JSON as toJson(), written straight into the vault's text.
    void writeJson(VaultJsonWriter& writer) const;
    [[nodiscard]] static PasswordHistoryEntry fromJson(const VaultCoding::Json& json,
                                                       const std::string& path = "passwordHistory");
};

void to_json(nlohmann::json& json, const PasswordHistoryEntry& entry);
void from_json(const nlohmann::json& json, PasswordHistoryEntry& entry);

// The stored keys, in the order decoding checks them (see VaultRecordFields in VaultField.h).
template <>
struct VaultRecordFields<PasswordHistoryEntry> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("id", &PasswordHistoryEntry::id),
        vaultField("value", &PasswordHistoryEntry::value),
        vaultField("changedAt", &PasswordHistoryEntry::changedAt),
    };
};
