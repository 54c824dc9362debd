#pragma once

#include <chrono>
#include <string>

#include "kelo/core/models/VaultCoding.h"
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
