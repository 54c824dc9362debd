/*
 * Checks the vault report and its findings: the score's bounds, the issue total, the summary's
 * language, and what makes findings and reports equal. Reports are built through
 * VaultDidezoriroReport::clamped, with items from makeItem and times based on one fixed instant,
 * so that comparisons between reports don't depend on when the tests run.
 */
#include "SystemSources.h"
#include "kelo/core/models/VaultDidezoriroReport.h"

#include <chrono>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"

namespace {

using TimePoint = std::chrono::system_clock::time_point;

const TimePoint instant{std::chrono::seconds(1'800'000'000)};

// Takes the creation time from a clock set to the fixed instant, while the id draws on
// systemRandom. A test that needs two findings with one id must therefore reuse a single item, not
// call this twice.
VaultItem makeItem(std::string title)
{
    const ManualClock clock(instant);
    return VaultItem::makeNew(VaultItemKind::login, std::move(title), SecretEnvironment::personal, clock,
                              systemRandom());
}

// Leaves out the finding lists, which then take their defaults; the issue total of 0 checked
// further down relies on them being empty.
VaultDidezoriroReport reportWithScore(std::int64_t score)
{
    return VaultDidezoriroReport::clamped(
        {.generatedAt = instant, .healthScore = score, .totalItems = 0, .summaryEN = "en", .summaryTR = "tr"});
}

} // namespace

TEST(VaultDidezoriroReportTest, HealthScoreIsClampedIntoZeroToHundred)
{
    // Pairs of given and stored score: -5 rises to 0, 250 drops to 100, 73 passes unchanged, and
    // both bounds stay as they are.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{-5, 0}, {250, 100}, {73, 73}, {0, 0}, {100, 100}};
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(reportWithScore(given).healthScore, stored);
    }
}

TEST(VaultDidezoriroReportTest, TotalIssueCountCountsEveryMemberOfReusedGroups)
{
    std::vector<WeakPasswordFinding> weak = {{makeItem("a"), PasswordStrengthResult()},
                                             {makeItem("b"), PasswordStrengthResult()}};
    // One group of three items, so that counting groups instead of members would give a total two
    // lower.
    std::vector<ReusedPasswordGroup> reused = {{"0123456789ab", {makeItem("c"), makeItem("d"), makeItem("e")}}};
    std::vector<ExpiringCardFinding> cards = {{makeItem("card"), true, "01/20"}};
    std::vector<ExposedEnvFileFinding> files;
    // The four files differ in path but share one display path, and each still counts.
    for (int i = 0; i < 4; ++i) {
        files.push_back(ExposedEnvFileFinding::make("/p/" + std::to_string(i) + "/.env", "~/p/.env", 1, {}, {}));
    }
    // The designated initializers must keep the order in which the members are declared, or this
    // doesn't compile.
    const VaultDidezoriroReport report = VaultDidezoriroReport::clamped({.generatedAt = instant,
                                                                         .healthScore = 40,
                                                                         .totalItems = 9,
                                                                         .weakItems = weak,
                                                                         .reusedGroups = reused,
                                                                         .staleItems = {makeItem("stale")},
                                                                         .expiringCards = cards,
                                                                         .exposedEnvFiles = files,
                                                                         .summaryEN = "en",
                                                                         .summaryTR = "tr"});
    // 2 weak items, 3 reused members, 1 stale item, 1 card and 4 files make 11. The total isn't
    // capped by totalItems, which is 9 here.
    EXPECT_EQ(report.totalIssueCount(), 11);
    EXPECT_EQ(reportWithScore(100).totalIssueCount(), 0);
}

TEST(VaultDidezoriroReportTest, SummaryFollowsTheLanguage)
{
    const VaultDidezoriroReport report = VaultDidezoriroReport::clamped({.generatedAt = instant,
                                                                         .healthScore = 90,
                                                                         .totalItems = 1,
                                                                         .summaryEN = "1 weak, 0 reused groups",
                                                                         .summaryTR = "1 zayıf, 0 tekrarlanan grup"});
    EXPECT_EQ(report.summary(VornLanguage::en), "1 weak, 0 reused groups");
    EXPECT_EQ(report.summary(VornLanguage::tr), "1 zayıf, 0 tekrarlanan grup");
}

// The space in "My Projects" shows that the id keeps the path as given, without percent encoding.
TEST(VaultDidezoriroReportTest, ExposedFileIdIsThePlainPath)
{
    const auto modified = std::optional<TimePoint>(instant);
    const ExposedEnvFileFinding finding = ExposedEnvFileFinding::make(
        "/home/user/My Projects/app/.env.local", "~/My Projects/app/.env.local", 3, {"API_KEY"}, modified);
    EXPECT_EQ(finding.id, "/home/user/My Projects/app/.env.local");
    EXPECT_EQ(finding.fileURL, std::filesystem::path("/home/user/My Projects/app/.env.local"));
    EXPECT_EQ(finding.displayPath, "~/My Projects/app/.env.local");
    EXPECT_EQ(finding.keyCount, 3);
    EXPECT_EQ(finding.secretKeyNames, std::vector<std::string>{"API_KEY"});
    EXPECT_EQ(finding.modifiedAt, modified);
}

TEST(VaultDidezoriroReportTest, FindingsShareIdentityButNotEquality)
{
    const VaultItem item = makeItem("GitHub");
    // Both findings hold the same item and differ only in the analysed password, so equality has
    // to look at the strength result while the id comes from the item alone.
    const WeakPasswordFinding first{item, PasswordStrengthAnalyzer::analyze("password")};
    const WeakPasswordFinding second{item, PasswordStrengthAnalyzer::analyze("hunter2")};
    EXPECT_NE(first, second);
    EXPECT_EQ(first.id(), second.id());
    EXPECT_EQ(first.id(), item.id);

    // Only the flag differs here, which is enough to make the findings unequal under one id.
    const ExpiringCardFinding expired{item, true, "01/20"};
    const ExpiringCardFinding expiring{item, false, "01/20"};
    EXPECT_NE(expired, expiring);
    EXPECT_EQ(expired.id(), expiring.id());
}

TEST(VaultDidezoriroReportTest, ReportsOfDifferentInstantsDiffer)
{
    // Fixes everything but the time, so a difference between two of these reports can only come
    // from generatedAt.
    const auto at = [](TimePoint generatedAt) {
        return VaultDidezoriroReport::clamped(
            {.generatedAt = generatedAt, .healthScore = 90, .totalItems = 1, .summaryEN = "en", .summaryTR = "tr"});
    };
    const VaultDidezoriroReport earlier = at(instant);
    const VaultDidezoriroReport same = at(instant);
    const VaultDidezoriroReport later = at(instant + std::chrono::seconds(1));
    EXPECT_EQ(earlier, same);
    EXPECT_NE(earlier, later);
}
