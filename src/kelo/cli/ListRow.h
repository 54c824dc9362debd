#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kelo/core/models/VaultItem.h"

// One item as `list --json` writes it; JSON keys equal the field names.
struct ListRow {
    std::string id; // upper-case hyphenated UUID
    std::string title;
    std::string kind;
    std::string environment;
    std::string username;
    std::string url;
    bool hasTOTP = false;
    std::int64_t attachmentCount = 0;

    [[nodiscard]] static ListRow from(const VaultItem& item);

    bool operator==(const ListRow&) const = default;
};

void to_json(nlohmann::json& json, const ListRow& row);
