/*
 * Reduces an audit report to counts and turns those into JSON, so the item lists themselves never
 * reach the output.
 */
#include "kelo/cli/AuditPayload.h"

#include <nlohmann/json.hpp>

AuditPayload AuditPayload::from(const VaultDidezoriroReport& report)
{
    // Each count is the size of a list in the report; reusedGroupCount counts groups, so three
    // items sharing one password add one, not three.
    return AuditPayload{
        .healthScore = report.healthScore,
        .totalItems = report.totalItems,
        .weakCount = static_cast<std::int64_t>(report.weakItems.size()),
        .reusedGroupCount = static_cast<std::int64_t>(report.reusedGroups.size()),
        .staleCount = static_cast<std::int64_t>(report.staleItems.size()),
        .missing2FACount = static_cast<std::int64_t>(report.missing2FAItems.size()),
        .expiringCardCount = static_cast<std::int64_t>(report.expiringCards.size()),
        .summary = report.summaryEN,
    };
}

void to_json(nlohmann::json& json, const AuditPayload& payload)
{
    // These keys are the output format that scripts read, so renaming one breaks them even though
    // the code still compiles.
    json = nlohmann::json{
        {"healthScore", payload.healthScore},
        {"totalItems", payload.totalItems},
        {"weakCount", payload.weakCount},
        {"reusedGroupCount", payload.reusedGroupCount},
        {"staleCount", payload.staleCount},
        {"missing2FACount", payload.missing2FACount},
        {"expiringCardCount", payload.expiringCardCount},
        {"summary", payload.summary},
    };
}
