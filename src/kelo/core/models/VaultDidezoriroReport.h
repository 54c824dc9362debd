#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "kelo/core/models/ExpiringCardFinding.h"
#include "kelo/core/models/ExposedEnvFileFinding.h"
#include "kelo/core/models/ReusedPasswordGroup.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/models/WeakPasswordFinding.h"
#include "vornkit/language/VornLanguage.h"

// The result of one Didezoriro audit: a health score from 0 to 100, the findings of each kind in their display
// order, and a one-line summary in English and Turkish. Never changed once made; in memory only.
struct VaultDidezoriroReport {
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr std::int64_t minimumHealthScore = 0;
    static constexpr std::int64_t maximumHealthScore = 100;

    // Every field has an initialiser, so a designated initialiser may leave any out without a warning.
    TimePoint generatedAt{};
    std::int64_t healthScore = maximumHealthScore;
    std::int64_t totalItems = 0;
    std::vector<WeakPasswordFinding> weakItems{};
    std::vector<ReusedPasswordGroup> reusedGroups{};
    std::vector<VaultItem> staleItems{};
    std::vector<VaultItem> missing2FAItems{};
    std::vector<ExpiringCardFinding> expiringCards{};
    std::vector<ExposedEnvFileFinding> exposedEnvFiles{};
    std::string summaryEN{};
    std::string summaryTR{};

    // The report of these named fields (`VaultDidezoriroReport::clamped({.generatedAt = now, .healthScore = 73})`)
    // with the health score clamped into 0...100.
    [[nodiscard]] static VaultDidezoriroReport clamped(VaultDidezoriroReport report);

    // Every finding counted once, every member of a reused group included.
    [[nodiscard]] std::int64_t totalIssueCount() const noexcept;
    // The summary in `language`: English and Turkish as stored, other languages as their packs translate the
    // English text.
    [[nodiscard]] std::string summary(VornLanguage language) const;

    bool operator==(const VaultDidezoriroReport&) const = default;
};
