/*
 * Limits a report's health score to its bounds, totals its findings and picks its summary by
 * language.
 */
#include "kelo/core/models/VaultDidezoriroReport.h"

#include <algorithm>
#include <utility>

#include "vornkit/language/VornText.h"

VaultDidezoriroReport VaultDidezoriroReport::clamped(VaultDidezoriroReport report)
{
    report.healthScore = std::clamp(report.healthScore, minimumHealthScore, maximumHealthScore);
    return report;
}

std::int64_t VaultDidezoriroReport::totalIssueCount() const noexcept
{
    // Counts members, not groups: two groups of 2 and 3 items add 5. An item that is both weak and
    // reused counts twice, once per finding.
    std::size_t reusedMembers = 0;
    for (const ReusedPasswordGroup& group : reusedGroups) {
        reusedMembers += group.items.size();
    }
    return static_cast<std::int64_t>(weakItems.size() + reusedMembers + staleItems.size() + missing2FAItems.size() +
                                     expiringCards.size() + exposedEnvFiles.size());
}

std::string VaultDidezoriroReport::summary(VornLanguage language) const
{
    return vornText(summaryEN, summaryTR, language);
}
