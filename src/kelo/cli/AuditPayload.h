#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kelo/core/models/VaultDidezoriroReport.h"

// The object `audit --json` writes: the score, the number of findings of each kind and the English summary.
struct AuditPayload {
    std::int64_t healthScore = 0;
    std::int64_t totalItems = 0;
    std::int64_t weakCount = 0;
    std::int64_t reusedGroupCount = 0;
    std::int64_t staleCount = 0;
    std::int64_t missing2FACount = 0;
    std::int64_t expiringCardCount = 0;
    std::string summary;

    [[nodiscard]] static AuditPayload from(const VaultDidezoriroReport& report);

    bool operator==(const AuditPayload&) const = default;
};

void to_json(nlohmann::json& json, const AuditPayload& payload);
