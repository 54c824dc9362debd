#include "kelo/core/models/VaultDidezoriroReport.h"

#include <algorithm>
#include <utility>

#include "vornkit/language/VornText.h"

VaultDidezoriroReport::VaultDidezoriroReport(TimePoint generatedAt, std::int64_t healthScore, std::int64_t totalItems,
                                             std::vector<WeakPasswordFinding> weakItems,
                                             std::vector<ReusedPasswordGroup> reusedGroups,
                                             std::vector<VaultItem> staleItems, std::vector<VaultItem> missing2FAItems,
                                             std::vector<ExpiringCardFinding> expiringCards,
                                             std::vector<ExposedEnvFileFinding> exposedEnvFiles, std::string summaryEN,
                                             std::string summaryTR)
    : generatedAt(generatedAt),
      healthScore(std::clamp(healthScore, minimumHealthScore, maximumHealthScore)),
      totalItems(totalItems),
      weakItems(std::move(weakItems)),
      reusedGroups(std::move(reusedGroups)),
      staleItems(std::move(staleItems)),
      missing2FAItems(std::move(missing2FAItems)),
      expiringCards(std::move(expiringCards)),
      exposedEnvFiles(std::move(exposedEnvFiles)),
      summaryEN(std::move(summaryEN)),
      summaryTR(std::move(summaryTR))
{
}

std::int64_t VaultDidezoriroReport::totalIssueCount() const noexcept
{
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
