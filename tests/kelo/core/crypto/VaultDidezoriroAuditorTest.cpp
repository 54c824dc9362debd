/*
 * Tests the vault audit that rates passwords, groups reused ones, finds stale passwords, logins
 * without a second factor, expiring cards and plaintext .env files, and sums these up in a score
 * and two summary lines. Small helpers build items, documents and reports around one fixed moment,
 * so results do not depend on the real date. Tests put a handful of items through a whole audit
 * and compare lists, order and score. The last three run a session that keeps data between audits
 * and require its reports to equal a whole audit of the same document, also after runs that were
 * called off.
 */
#include "SystemSources.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "FakeRandomSource.h"
#include "ManualClock.h"
#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"
#include "vornkit/security/VornHash.h"

namespace {

using namespace std::chrono;
using TimePoint = sys_seconds;
namespace Auditor = VaultDidezoriroAuditor;

// The result counts whole seconds in UTC. Hours, minutes and seconds are added as plain durations
// and may be left out for midnight: utc(2027, 3, 31, 22, 0) is 22:00 on 31 March.
TimePoint utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0)
{
    return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss);
}

// The audits below are made on 1 March 2027 at midnight UTC.
const TimePoint now = utc(2027, 3, 1);

// Ratings the tests lean on; checked first, so a change of the analyzer shows here rather than as odd findings.
constexpr std::string_view strong = "Xq7#mP2$vL9@wR4!kT6&";
constexpr std::string_view alsoStrong = "correct horse battery staple";
// These two sit on either side of the limit for a weak password: 54 is still weak and 55 no longer
// is.
constexpr std::string_view score54 = "ZLlGXxbWnr";
constexpr std::string_view score55 = "mHJmuH7zW1";

// The clock stands at now, so a new item is not stale against the usual 180 days until a test sets
// passwordChangedAt back. The random source is the system's, so reports to be compared for
// equality should come from the same built items, not from items built twice.
VaultItem item(VaultItemKind kind, std::string title, std::string_view password = {}, std::string url = {})
{
    const ManualClock clock(now);
    VaultItem made = VaultItem::makeNew(kind, std::move(title), SecretEnvironment::personal, clock, systemRandom());
    made.password = std::string(password);
    made.url = std::move(url);
    return made;
}

// The expiry goes in exactly as typed, spaces and nonsense included, because reading it is the
// audit's work.
VaultItem card(std::string title, std::string expiry)
{
    VaultItem made = item(VaultItemKind::paymentCard, std::move(title));
    made.card.edit().number = "4111111111111111";
    made.card.edit().expiry = std::move(expiry);
    return made;
}

VaultDocument documentOf(std::vector<VaultItem> items)
{
    VaultDocument document;
    document.vaultName = "Test";
    document.items = std::move(items);
    return document;
}

// A new source with the same three bytes is made for each call, so group ids repeat from one call
// to the next; a test that cares about the key calls Auditor::audit itself. The defaults give the
// usual case: at now, 180 days, no files, UTC.
VaultDidezoriroReport auditAt(const std::vector<VaultItem>& items, TimePoint at = now, std::int64_t staleDays = 180,
                              const std::vector<ExposedEnvFileFinding>& files = {}, std::string_view zone = "UTC")
{
    FakeRandomSource random({7, 1, 9});
    return Auditor::audit(documentOf(items), files, at, staleDays, zone, random);
}

// Keeps the order of the list, so comparing titles checks the sorting as well as the content.
std::vector<std::string> titles(const std::vector<VaultItem>& items)
{
    std::vector<std::string> out;
    for (const VaultItem& i : items) {
        out.push_back(i.title);
    }
    return out;
}

// The same count gives an equal list again, so a test can compare a report with a second call
// instead of keeping the first list. The index goes into the paths, so no two files in a list are
// the same.
std::vector<ExposedEnvFileFinding> envFiles(int count)
{
    std::vector<ExposedEnvFileFinding> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(ExposedEnvFileFinding::make("/home/u/p" + std::to_string(i) + "/.env",
                                                    "~/p" + std::to_string(i) + "/.env", 2, {"TOKEN"}, std::nullopt));
    }
    return files;
}

constexpr std::string_view spotlessEN = "Vault security posture is spotless — zero weak, reused, or exposed secrets.";
constexpr std::string_view spotlessTR = "Kasa güvenlik durumu kusursuz — zayıf, tekrarlanan veya açıkta kalan sır yok.";

class VaultDidezoriroAuditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both must be above 54 so that items using them can show a single other finding, such as
        // reuse or age, without also being listed as weak.
        ASSERT_GT(PasswordStrengthAnalyzer::analyze(strong).score, 54);
        ASSERT_GT(PasswordStrengthAnalyzer::analyze(alsoStrong).score, 54);
        ASSERT_EQ(PasswordStrengthAnalyzer::analyze(score54).score, 54);
        ASSERT_EQ(PasswordStrengthAnalyzer::analyze(score55).score, 55);
    }
};

} // namespace

TEST_F(VaultDidezoriroAuditorTest, EmptyOrAllTrashedVaultIsSpotless)
{
    // This login has a weak password and a github.com address without TOTP, two findings if it
    // were live. Being trashed, it is left out even of totalItems.
    VaultItem trashed = item(VaultItemKind::login, "Old", "password", "github.com");
    trashed.deletedAt = now - hours(1);
    for (const std::vector<VaultItem>& items : {std::vector<VaultItem>{}, std::vector<VaultItem>{trashed}}) {
        SCOPED_TRACE(items.size());
        const VaultDidezoriroReport report = auditAt(items);
        EXPECT_EQ(report.generatedAt, now);
        EXPECT_EQ(report.totalItems, 0);
        EXPECT_EQ(report.healthScore, 100);
        EXPECT_EQ(report.totalIssueCount(), 0);
        EXPECT_EQ(report.summaryEN, spotlessEN);
        EXPECT_EQ(report.summaryTR, spotlessTR);
    }
}

// The summary's words are the same for every count, one included, in English and in Turkish: scripts read the
// English line the command-line tool prints.
TEST_F(VaultDidezoriroAuditorTest, SummaryWordsStayTheSameForACountOfOne)
{
    // 400 days is past the 180-day limit, while the strong password and the unlisted host keep the
    // other counts at zero.
    VaultItem staleLogin = item(VaultItemKind::login, "Forum", strong, "forum.example.org");
    staleLogin.passwordChangedAt = now - days(400);
    // exposedFiles says how many .env files a row adds; the row for one exposed file has no items
    // at all. In the last row four weak passwords form two pairs, so an item counts both as weak
    // and as part of a group.
    const struct {
        const char* name;
        std::vector<VaultItem> items;
        int exposedFiles;
        std::string_view english;
        std::string_view turkish;
    } cases[] = {
        {"one weak", {item(VaultItemKind::apiToken, "Token", "hunter2")}, 0,
         "1 weak, 0 reused groups, 0 missing 2FA, 0 stale, 0 plaintext .env files.",
         "1 zayıf, 0 tekrarlanan grup, 0 eksik 2FA, 0 eski parola, 0 düz metin .env dosyası."},
        {"one reused group", {item(VaultItemKind::login, "A", strong), item(VaultItemKind::database, "B", strong)}, 0,
         "0 weak, 1 reused groups, 0 missing 2FA, 0 stale, 0 plaintext .env files.",
         "0 zayıf, 1 tekrarlanan grup, 0 eksik 2FA, 0 eski parola, 0 düz metin .env dosyası."},
        {"one missing 2FA", {item(VaultItemKind::login, "GitHub", strong, "https://github.com/login")}, 0,
         "0 weak, 0 reused groups, 1 missing 2FA, 0 stale, 0 plaintext .env files.",
         "0 zayıf, 0 tekrarlanan grup, 1 eksik 2FA, 0 eski parola, 0 düz metin .env dosyası."},
        {"one stale", {staleLogin}, 0, "0 weak, 0 reused groups, 0 missing 2FA, 1 stale, 0 plaintext .env files.",
         "0 zayıf, 0 tekrarlanan grup, 0 eksik 2FA, 1 eski parola, 0 düz metin .env dosyası."},
        {"one exposed file", {}, 1, "0 weak, 0 reused groups, 0 missing 2FA, 0 stale, 1 plaintext .env files.",
         "0 zayıf, 0 tekrarlanan grup, 0 eksik 2FA, 0 eski parola, 1 düz metin .env dosyası."},
        {"two groups of weak reused passwords",
         {item(VaultItemKind::login, "A", "hunter2"), item(VaultItemKind::login, "B", "hunter2"),
          item(VaultItemKind::login, "C", "password"), item(VaultItemKind::login, "D", "password")},
         2, "4 weak, 2 reused groups, 0 missing 2FA, 0 stale, 2 plaintext .env files.",
         "4 zayıf, 2 tekrarlanan grup, 0 eksik 2FA, 0 eski parola, 2 düz metin .env dosyası."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VaultDidezoriroReport report = auditAt(c.items, now, 180, envFiles(c.exposedFiles));
        EXPECT_EQ(report.summaryEN, c.english);
        EXPECT_EQ(report.summaryTR, c.turkish);
    }
}

TEST_F(VaultDidezoriroAuditorTest, MixedVaultGivesEveryFindingScoreAndSummary)
{
    VaultItem staleLogin = item(VaultItemKind::login, "Ancient Forum", strong, "forum.example.org");
    staleLogin.passwordChangedAt = now - days(400);
    VaultItem otherStale = item(VaultItemKind::apiToken, "Build token", "tok_9f8e7d6c5b4a3928", "");
    otherStale.passwordChangedAt = now - days(200);
    // A secure note is counted in totalItems, but its password is neither rated, grouped nor
    // dated. Without that rule this one would add a weak item, a third group member and the oldest
    // stale entry.
    VaultItem note = item(VaultItemKind::secureNote, "Note", "password");
    note.passwordChangedAt = now - days(999);

    const std::vector<VaultItem> items = {
        item(VaultItemKind::login, "zeta mail", "password", "https://mail.example.com"), // weak 11, reused
        staleLogin,                                                                      // stale 400 days
        item(VaultItemKind::database, "Alpha DB", "password"),                           // weak 11, reused
        item(VaultItemKind::login, "GitHub", alsoStrong, "https://github.com/login"),    // missing 2FA
        otherStale,                                                                      // stale 200 days
        card("Visa", "03/27"),                                                           // expiring
        note,                                                                            // ignored kind
        item(VaultItemKind::apiToken, "Beta token", "hunter2"),                          // weak 34
    };
    const VaultDidezoriroReport report = auditAt(items, now, 180, envFiles(2));

    EXPECT_EQ(report.totalItems, 8);
    // The lowest score comes first: 11, 11, then 34.
    ASSERT_EQ(report.weakItems.size(), 3U);
    EXPECT_EQ(report.weakItems[0].item.title, "zeta mail"); // equal scores keep document order
    EXPECT_EQ(report.weakItems[1].item.title, "Alpha DB");
    EXPECT_EQ(report.weakItems[2].item.title, "Beta token");
    EXPECT_EQ(report.weakItems[2].strength, PasswordStrengthAnalyzer::analyze("hunter2"));
    ASSERT_EQ(report.reusedGroups.size(), 1U);
    // Members are ordered by title, so Alpha DB leads although zeta mail stands earlier in the
    // document.
    EXPECT_EQ(titles(report.reusedGroups[0].items), (std::vector<std::string>{"Alpha DB", "zeta mail"}));
    EXPECT_EQ(titles(report.staleItems), (std::vector<std::string>{"Ancient Forum", "Build token"}));
    EXPECT_EQ(titles(report.missing2FAItems), std::vector<std::string>{"GitHub"});
    ASSERT_EQ(report.expiringCards.size(), 1U);
    // The audit is made on 1 March and the card runs to the end of that month: inside the 60-day
    // window, but not yet expired.
    EXPECT_FALSE(report.expiringCards[0].isExpired);
    EXPECT_EQ(report.exposedEnvFiles, envFiles(2));

    // 3 weak × 12 + 1 extra member × 10 + 2 stale × 4 + 1 missing 2FA × 5 + 1 card × 6 + 2 files × 4 = 73.
    EXPECT_EQ(report.healthScore, 100 - 73);
    // Reuse counts here by member, not by group: 3 weak, 2 members of the one group, 2 stale, 1
    // missing 2FA, 1 card and 2 files make 11. The summary line counts groups instead.
    EXPECT_EQ(report.totalIssueCount(), 3 + 2 + 2 + 1 + 1 + 2);
    EXPECT_EQ(report.summaryEN, "3 weak, 1 reused groups, 1 missing 2FA, 2 stale, 2 plaintext .env files.");
    EXPECT_EQ(report.summaryTR, "3 zayıf, 1 tekrarlanan grup, 1 eksik 2FA, 2 eski parola, 2 düz metin .env dosyası.");
}

// Three spaces count as no password: neither weak nor reused, although A and B hold the same text.
// The check for a second factor does not look at the password, so A is still listed for its host,
// while B has no address to match.
TEST_F(VaultDidezoriroAuditorTest, BlankPasswordIsNotRatedButStillNeedsTwoFactor)
{
    const VaultDidezoriroReport report =
        auditAt({item(VaultItemKind::login, "A", "   ", "github.com"), item(VaultItemKind::login, "B", "   ")});
    EXPECT_TRUE(report.weakItems.empty());
    EXPECT_TRUE(report.reusedGroups.empty());
    EXPECT_EQ(titles(report.missing2FAItems), std::vector<std::string>{"A"});
}

TEST_F(VaultDidezoriroAuditorTest, ReuseFollowsExactPasswordsOfAuditedKinds)
{
    const std::string shared(strong);
    // The trashed copy leaves a single live user of the password, and one item makes no group.
    VaultItem trashedTwin = item(VaultItemKind::login, "Trashed", shared);
    trashedTwin.deletedAt = now - days(1);
    VaultItem env = item(VaultItemKind::envSecret, "Env", shared);
    VaultItem note = item(VaultItemKind::secureNote, "Note", shared);
    struct Case {
        const char* name;
        std::vector<VaultItem> items;
        // Expected member counts in report order; an empty list means no group at all.
        std::vector<std::size_t> groupSizes;
    };
    // Passwords are compared as exact text, so one trailing space makes two of them. Env secrets
    // and notes stay out even when they hold the same text. In the last row the pair comes first
    // in the document, yet the group of three is reported first.
    const std::vector<Case> cases = {
        {"trailing space differs", {item(VaultItemKind::login, "A", shared), item(VaultItemKind::login, "B", shared + " ")}, {}},
        {"login and database", {item(VaultItemKind::login, "A", shared), item(VaultItemKind::database, "B", shared)}, {2}},
        {"env and note never join", {item(VaultItemKind::login, "A", shared), env, note}, {}},
        {"trashed twin", {item(VaultItemKind::login, "A", shared), trashedTwin}, {}},
        {"largest group first",
         {item(VaultItemKind::login, "P1", alsoStrong), item(VaultItemKind::login, "P2", alsoStrong),
          item(VaultItemKind::login, "T1", shared), item(VaultItemKind::apiToken, "T2", shared),
          item(VaultItemKind::database, "T3", shared)},
         {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VaultDidezoriroReport report = auditAt(c.items);
        std::vector<std::size_t> sizes;
        for (const ReusedPasswordGroup& group : report.reusedGroups) {
            sizes.push_back(group.items.size());
        }
        EXPECT_EQ(sizes, c.groupSizes);
    }
}

// A member after the first costs 10 points. One group of three has two extra members and two pairs
// have one extra each, so both vaults lose 20 and end at 80. The issue count takes in the first
// member too, which gives 3 against 4.
TEST_F(VaultDidezoriroAuditorTest, ReusePenaltyCountsMembersBeyondTheFirst)
{
    const std::string a(strong);
    const std::string b(alsoStrong);
    const VaultDidezoriroReport three = auditAt(
        {item(VaultItemKind::login, "1", a), item(VaultItemKind::login, "2", a), item(VaultItemKind::login, "3", a)});
    const VaultDidezoriroReport pairs = auditAt({item(VaultItemKind::login, "1", a), item(VaultItemKind::login, "2", a),
                                                 item(VaultItemKind::login, "3", b), item(VaultItemKind::login, "4", b)});
    EXPECT_EQ(three.healthScore, 80);
    EXPECT_EQ(pairs.healthScore, 80);
    EXPECT_EQ(three.totalIssueCount(), 3);
    EXPECT_EQ(pairs.totalIssueCount(), 4);
}

TEST_F(VaultDidezoriroAuditorTest, GroupIdsAreOpaqueAndKeyedPerAudit)
{
    const std::string shared(strong);
    const std::vector<VaultItem> items = {item(VaultItemKind::login, "A", shared), item(VaultItemKind::login, "B", shared),
                                          item(VaultItemKind::login, "C", alsoStrong),
                                          item(VaultItemKind::login, "D", alsoStrong)};
    // The same bytes give the same key, so the second report must equal the first down to the ids,
    // while other bytes must change the ids.
    FakeRandomSource firstKey({1, 2, 3});
    FakeRandomSource sameKey({1, 2, 3});
    FakeRandomSource otherKey({4, 5, 6});
    const auto first = Auditor::audit(documentOf(items), {}, now, 180, "UTC", firstKey);
    const auto again = Auditor::audit(documentOf(items), {}, now, 180, "UTC", sameKey);
    const auto other = Auditor::audit(documentOf(items), {}, now, 180, "UTC", otherKey);

    ASSERT_EQ(first.reusedGroups.size(), 2U);
    EXPECT_EQ(first, again);
    // The first 12 hex digits of the unkeyed SHA-256 are what an id would be if the random key
    // played no part. Such an id would be the same for a password in every report.
    const std::string plainDigest = VornHash::hex(VornHash::sha256(shared)).substr(0, 12);
    std::set<std::string> ids;
    for (const ReusedPasswordGroup& group : first.reusedGroups) {
        EXPECT_EQ(group.id.size(), 12U);
        EXPECT_TRUE(std::all_of(group.id.begin(), group.id.end(),
                                [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
        EXPECT_NE(group.id, plainDigest);
        ids.insert(group.id);
    }
    EXPECT_EQ(ids.size(), 2U);
    // A new audit draws a new key: the ids change, the grouping and its order do not.
    ASSERT_EQ(other.reusedGroups.size(), 2U);
    EXPECT_NE(other.reusedGroups[0].id, first.reusedGroups[0].id);
    // Two pairs tie on size, so something other than the id has to settle their order: were it the
    // id, a new key could swap the groups.
    EXPECT_EQ(other.reusedGroups[0].items, first.reusedGroups[0].items);
    EXPECT_EQ(titles(first.reusedGroups[0].items), (std::vector<std::string>{"A", "B"}));
    // The audit as a whole takes 32 random bytes here, with two groups to name.
    EXPECT_EQ(firstKey.bytesDrawn(), 32U);
}

TEST_F(VaultDidezoriroAuditorTest, WeakLimitIsFiftyFour)
{
    const VaultDidezoriroReport report =
        auditAt({item(VaultItemKind::login, "55", score55), item(VaultItemKind::login, "54", score54)});
    ASSERT_EQ(report.weakItems.size(), 1U);
    EXPECT_EQ(report.weakItems[0].item.title, "54");
    EXPECT_EQ(report.weakItems[0].strength.score, 54);
}

// The cutoff is the audit time less the threshold, and a password is stale when it was changed
// strictly before it. With -2 days the cutoff lies two days ahead, so even a change dated tomorrow
// counts as stale.
TEST_F(VaultDidezoriroAuditorTest, StaleCutoffIsStrict)
{
    struct Case {
        const char* name;
        TimePoint changedAt;
        std::int64_t thresholdDays;
        bool stale;
    };
    const Case cases[] = {
        {"exactly at cutoff", now - days(180), 180, false},
        {"one second before cutoff", now - days(180) - seconds(1), 180, true},
        {"threshold 0, changed a second ago", now - seconds(1), 0, true},
        {"threshold 0, changed now", now, 0, false},
        {"negative threshold moves cutoff ahead", now + days(1), -2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaultItem login = item(VaultItemKind::login, "Login", strong);
        login.passwordChangedAt = c.changedAt;
        EXPECT_EQ(auditAt({login}, now, c.thresholdDays).staleItems.size(), c.stale ? 1U : 0U);
    }
}

TEST_F(VaultDidezoriroAuditorTest, StaleItemsOldestFirst)
{
    VaultItem a = item(VaultItemKind::login, "a", strong);
    a.passwordChangedAt = now - days(300);
    // The added digits keep the three passwords apart, so no reuse group forms. b is the oldest at
    // 500 days; a and c tie at 300 and are expected in the order given.
    VaultItem b = item(VaultItemKind::login, "b", std::string(strong) + "1");
    b.passwordChangedAt = now - days(500);
    VaultItem c = item(VaultItemKind::login, "c", std::string(strong) + "2");
    c.passwordChangedAt = now - days(300);
    EXPECT_EQ(titles(auditAt({a, b, c}).staleItems), (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(VaultDidezoriroAuditorTest, MissingTwoFactorMatchesListedHostsAndSubdomains)
{
    struct Case {
        std::string url;
        // Text other than whitespace counts as a second factor, whether or not it is a valid
        // otpauth address; blank text counts as none.
        std::string totp;
        // A second factor is expected of logins: an API token for the same host is not reported.
        VaultItemKind kind;
        bool reported;
    };
    // A host matches when it is a listed name or ends in a dot and a listed name, whatever the
    // case of its letters. So gist.github.com matches, while notgithub.com and
    // github.com.evil.example do not. signin.aws.amazon.com matches but amazon.com does not, so
    // the list must hold a narrower name than amazon.com.
    const Case cases[] = {
        {"https://github.com/login", "", VaultItemKind::login, true},
        {"www.github.com", "", VaultItemKind::login, true},
        {"HTTPS://Gist.GitHub.com/x", "", VaultItemKind::login, true},
        {"https://github.com", "  otpauth://totp/x?secret=JBSWY3DP ", VaultItemKind::login, false},
        {"https://github.com", "not even valid", VaultItemKind::login, false},
        {"https://github.com", " \n ", VaultItemKind::login, true},
        {"https://notgithub.com", "", VaultItemKind::login, false},
        {"https://github.com.evil.example", "", VaultItemKind::login, false},
        {"https://signin.aws.amazon.com/console", "", VaultItemKind::login, true},
        {"https://amazon.com", "", VaultItemKind::login, false},
        {"https://github.com", "", VaultItemKind::apiToken, false},
        {"", "", VaultItemKind::login, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " | " + c.totp);
        VaultItem login = item(c.kind, "Login", strong, c.url);
        login.totpURI = c.totp;
        EXPECT_EQ(auditAt({login}).missing2FAItems.size(), c.reported ? 1U : 0U);
    }
}

TEST_F(VaultDidezoriroAuditorTest, MissingTwoFactorOrderedByTitleIgnoringCase)
{
    // The passwords are empty, which keeps these logins out of the weak and reused lists but not
    // out of this one. GitHub and github are equal once case is ignored, and are expected in the
    // order given.
    const VaultDidezoriroReport report = auditAt({
        item(VaultItemKind::login, "slack", "", "slack.com"),
        item(VaultItemKind::login, "GitHub", "", "github.com"),
        item(VaultItemKind::login, "github", "", "gitlab.com"),
        item(VaultItemKind::login, "Figma", "", "figma.com"),
    });
    EXPECT_EQ(titles(report.missing2FAItems), (std::vector<std::string>{"Figma", "GitHub", "github", "slack"}));
}

TEST_F(VaultDidezoriroAuditorTest, HostListHasThirtyFourDistinctLowerCaseHosts)
{
    // Collecting the hosts in a set drops repeats, so a name entered twice in place of another
    // leaves fewer than 34.
    const std::set<std::string_view> hosts(Auditor::domainsSupporting2FA.begin(), Auditor::domainsSupporting2FA.end());
    EXPECT_EQ(hosts.size(), 34U);
    for (std::string_view host : hosts) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(host.starts_with("www."));
        EXPECT_NE(host.find('.'), std::string_view::npos);
        EXPECT_TRUE(std::none_of(host.begin(), host.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    }
}

TEST_F(VaultDidezoriroAuditorTest, CardExpiryReading)
{
    // A card is good through the last second of its month.
    const std::optional<TimePoint> endOfMarch2027 = utc(2027, 3, 31, 23, 59, 59);
    struct Case {
        std::string text;
        std::optional<TimePoint> end;
    };
    // The text is trimmed, cut at slashes and hyphens, and must leave exactly two numbers; empty
    // pieces are dropped, so //03//27- reads as 3 and 27. A plus sign and leading zeros are
    // accepted, spaces inside are not. A short year falls in the 2000s, 7 as 2007, and 2150 is
    // taken as it stands. February 2028 ends on the 29th. A month outside 1 to 12, a third number
    // or a year too large for an integer gives no date.
    const std::vector<Case> cases = {
        {"03/27", endOfMarch2027},       {"3/27", endOfMarch2027},          {"03-2027", endOfMarch2027},
        {"3/2027", endOfMarch2027},      {" 03/27\n", endOfMarch2027},      {"+3/+27", endOfMarch2027},
        {"//03//27-", endOfMarch2027},   {"003/0027", endOfMarch2027},      {"12/25", utc(2025, 12, 31, 23, 59, 59)},
        {"02/28", utc(2028, 2, 29, 23, 59, 59)}, {"1/7", utc(2007, 1, 31, 23, 59, 59)},
        {"06/2150", utc(2150, 6, 30, 23, 59, 59)},
        {"13/27", std::nullopt},         {"0/27", std::nullopt},            {"03 / 27", std::nullopt},
        {"0327", std::nullopt},          {"03/27/01", std::nullopt},        {"", std::nullopt},
        {"ab/27", std::nullopt},         {"03/", std::nullopt},             {"+/27", std::nullopt},
        {"3.0/27", std::nullopt},        {"03/99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(Auditor::parseCardExpiryEndOfMonth(c.text, "UTC"), c.end);
    }
}

TEST_F(VaultDidezoriroAuditorTest, CardMonthEndsInTheGivenTimeZone)
{
    // Istanbul is three hours ahead of UTC, so its month ends at 20:59:59 UTC. New York is on
    // summer time by then, four hours behind, and its month ends at 03:59:59 UTC on 1 April.
    EXPECT_EQ(Auditor::parseCardExpiryEndOfMonth("03/27", "Europe/Istanbul"), utc(2027, 3, 31, 20, 59, 59));
    EXPECT_EQ(Auditor::parseCardExpiryEndOfMonth("03/27", "America/New_York"), utc(2027, 4, 1, 3, 59, 59));
    // The tests run with TZ=UTC, which is the process's own zone.
    EXPECT_EQ(Auditor::parseCardExpiryEndOfMonth("03/27", ""), utc(2027, 3, 31, 23, 59, 59));

    // At 22:00 UTC it is already 01:00 on 1 April in Istanbul, so the same card at the same moment
    // is expired there and still good in UTC.
    const TimePoint lateOnTheLastDay = utc(2027, 3, 31, 22, 0);
    const std::vector<VaultItem> visa = {card("Visa", "03/27")};
    const auto inUTC = auditAt(visa, lateOnTheLastDay, 180, {}, "UTC");
    const auto inIstanbul = auditAt(visa, lateOnTheLastDay, 180, {}, "Europe/Istanbul");
    ASSERT_EQ(inUTC.expiringCards.size(), 1U);
    ASSERT_EQ(inIstanbul.expiringCards.size(), 1U);
    EXPECT_FALSE(inUTC.expiringCards[0].isExpired);
    EXPECT_TRUE(inIstanbul.expiringCards[0].isExpired);
}

TEST_F(VaultDidezoriroAuditorTest, CardFindingsWithinSixtyDaysOrExpired)
{
    const TimePoint end = utc(2027, 3, 31, 23, 59, 59);
    struct Case {
        const char* name;
        TimePoint at;
        bool listed;
        bool expired;
    };
    // A card is listed once its end is less than 60 days away: for this end that begins one second
    // after 30 January 23:59:59. It is expired when the audit time is past the end, so the last
    // second still counts as good. An expired card does not drop off the list later, as the row
    // for 2031 shows.
    const Case cases[] = {
        {"first of the month", utc(2027, 3, 1), true, false},
        {"first of next month", utc(2027, 4, 1), true, true},
        {"years later", utc(2031, 1, 1), true, true},
        {"last second", end, true, false},
        {"just inside the window", end - days(60) + seconds(1), true, false},
        {"exactly 60 days ahead", end - days(60), false, false},
        {"long before", utc(2027, 1, 1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VaultDidezoriroReport report = auditAt({card("Visa", " 03/27 ")}, c.at);
        ASSERT_EQ(report.expiringCards.size(), c.listed ? 1U : 0U);
        if (c.listed) {
            EXPECT_EQ(report.expiringCards[0].isExpired, c.expired);
            // The label keeps the text as stored, spaces included, although the reading trims it.
            EXPECT_EQ(report.expiringCards[0].expiryLabel, " 03/27 ");
        }
    }
}

TEST_F(VaultDidezoriroAuditorTest, CardsStayInDocumentOrderAndOnlyCardsAreRead)
{
    // The login gets an expiry that would be long past on a card, to show that the item's kind
    // decides. The card with unreadable text is passed over without a finding.
    VaultItem loginWithExpiry = item(VaultItemKind::login, "Login", strong);
    loginWithExpiry.card.edit().expiry = "01/20";
    const VaultDidezoriroReport report =
        auditAt({card("Z", "03/27"), loginWithExpiry, card("A", "01/20"), card("M", "garbage")});
    std::vector<std::string> listed;
    for (const ExpiringCardFinding& f : report.expiringCards) {
        listed.push_back(f.item.title);
    }
    // A ended in 2020 and Z has not ended yet, but neither date nor title changes the order.
    EXPECT_EQ(listed, (std::vector<std::string>{"Z", "A"}));
}

TEST_F(VaultDidezoriroAuditorTest, ExposedFilesCostAtMostTwentyAndKeepTheirOrder)
{
    // One file costs 4 points up to a limit of 20: 4 files take 16 and leave 84, 5 take 20 and
    // leave 80, and 9 would take 36 but still leave 80.
    const std::pair<int, std::int64_t> cases[] = {{1, 96}, {4, 84}, {5, 80}, {9, 80}};
    for (const auto& [count, score] : cases) {
        SCOPED_TRACE(count);
        const VaultDidezoriroReport report = auditAt({}, now, 180, envFiles(count));
        EXPECT_EQ(report.healthScore, score);
        EXPECT_EQ(report.exposedEnvFiles, envFiles(count));
        EXPECT_EQ(report.summaryEN, "0 weak, 0 reused groups, 0 missing 2FA, 0 stale, " + std::to_string(count) +
                                        " plaintext .env files.");
    }
}

TEST_F(VaultDidezoriroAuditorTest, PenaltyAboveHundredGivesZero)
{
    std::vector<VaultItem> items;
    for (int i = 0; i < 10; ++i) {
        // The ten passwords differ, so reuse adds nothing: 10 weak items at 12 points make 120,
        // and the score stops at 0 instead of going to -20.
        items.push_back(item(VaultItemKind::login, "weak " + std::to_string(i), "password" + std::to_string(i)));
    }
    const VaultDidezoriroReport report = auditAt(items);
    EXPECT_EQ(report.weakItems.size(), 10U);
    EXPECT_EQ(report.healthScore, 0);
}

TEST_F(VaultDidezoriroAuditorTest, OnlyCardsLowerTheScoreWithAllZeroSummary)
{
    const VaultDidezoriroReport report = auditAt({card("Visa", "01/27")});
    EXPECT_EQ(report.healthScore, 94);
    EXPECT_EQ(report.summaryEN, "0 weak, 0 reused groups, 0 missing 2FA, 0 stale, 0 plaintext .env files.");
    EXPECT_EQ(report.summaryTR, "0 zayıf, 0 tekrarlanan grup, 0 eksik 2FA, 0 eski parola, 0 düz metin .env dosyası.");
}

TEST_F(VaultDidezoriroAuditorTest, ClockOverloadReadsNowOnce)
{
    // This overload takes a clock in place of a time. The moment it gives becomes generatedAt and
    // also decides the card: 2 April is past the end of March, while on 1 March the card would
    // still be good.
    const ManualClock clock(utc(2027, 4, 2));
    FakeRandomSource random;
    const VaultDidezoriroReport report =
        Auditor::audit(documentOf({card("Visa", "03/27")}), {}, clock, 180, "UTC", random);
    EXPECT_EQ(report.generatedAt, utc(2027, 4, 2));
    ASSERT_EQ(report.expiringCards.size(), 1U);
    EXPECT_TRUE(report.expiringCards[0].isExpired);
}

TEST_F(VaultDidezoriroAuditorTest, SessionReportsEqualWholeAuditsThroughEdits)
{
    // The first three share a password, so the run starts with a group of three, and Old is weak
    // at 54. The steps below address items by index, so the order here matters.
    std::vector<VaultItem> items = {
        item(VaultItemKind::login, "Mail", "hunter22", "https://mail.example"),
        item(VaultItemKind::login, "Git", "hunter22", "https://github.com/login"),
        item(VaultItemKind::database, "Orders DB", "hunter22"),
        item(VaultItemKind::apiToken, "Token", strong),
        item(VaultItemKind::login, "Old", score54, "https://www.gitlab.com"),
        item(VaultItemKind::login, "Fair", score55),
        card("Visa", "03/27"),
        card("Amex", "12/2031"),
    };
    items[4].passwordChangedAt = now - days(400);
    // One session lives through all the steps; a new one for each would have nothing kept from
    // earlier audits to carry over.
    Auditor::Session session;
    int step = 0;
    // Both audits see the same document and get sources with the same bytes, so even the group ids
    // must agree. The time is a parameter because one step changes nothing else, and the report is
    // returned for further checks.
    const auto compare = [&](TimePoint at) {
        SCOPED_TRACE("step " + std::to_string(++step));
        const VaultDocument document = documentOf(items);
        FakeRandomSource forSession({7, 1, 9});
        FakeRandomSource forWhole({7, 1, 9});
        const VaultDidezoriroReport kept = session.audit(document, envFiles(1), at, 180, "UTC", forSession);
        EXPECT_EQ(kept, Auditor::audit(document, envFiles(1), at, 180, "UTC", forWhole));
        return kept;
    };

    ASSERT_EQ(compare(now).reusedGroups.size(), 1u);
    items[0].password = "hunter23"; // the group of three shrinks to two
    EXPECT_EQ(compare(now).reusedGroups.at(0).items.size(), 2u);
    items[1].password = strong; // the old group dissolves, a new one forms with the token
    EXPECT_EQ(titles(compare(now).reusedGroups.at(0).items), (std::vector<std::string>{"Git", "Token"}));
    items[3].deletedAt = now; // trashed: out of every finding
    EXPECT_TRUE(compare(now).reusedGroups.empty());
    // Several edits go into one step here: Token comes back and joins Git again, Git gains a
    // second factor and leaves that list, and Mail moves to a listed host.
    items[3].deletedAt.reset();
    items[1].totpURI = "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV";
    items[0].url = "https://accounts.google.com";
    compare(now);
    // April ends 60 days and almost 24 hours after now, just outside the window, so Visa leaves
    // the list it was on.
    items[6].card.edit().expiry = "04/2027";
    items[7].card.edit().expiry = "bad";
    compare(now);
    compare(now + days(90)); // time alone moves cards and stale passwords
    // The kind has to change before the erase, which moves later items down by one. The audit that
    // follows goes back from 90 days ahead to now, so the session cannot rely on time running
    // forwards.
    items[4].kind = VaultItemKind::secureNote;
    items.erase(items.begin() + 2);
    compare(now);

    // What no item needs any more is forgotten: only the passwords still in use are remembered.
    std::set<std::string> inUse;
    // These three kinds are the ones whose passwords are rated. Mail, Git, Token and Fair remain,
    // and Git and Token share one password, so three are expected.
    for (const VaultItem& i : items) {
        if (i.kind == VaultItemKind::login || i.kind == VaultItemKind::database || i.kind == VaultItemKind::apiToken) {
            inUse.insert(i.password);
        }
    }
    EXPECT_EQ(session.rememberedPasswordCount(), inUse.size());
    items.clear();
    compare(now);
    EXPECT_EQ(session.rememberedPasswordCount(), 0u);
}

// One session audits a vault through a run of edits, each applied on top of the last; after every step its report
// must be the report of a fresh whole audit of the same document, field for field, with the same random key.
TEST_F(VaultDidezoriroAuditorTest, SessionFollowsEveryKindOfEditAsAWholeAuditWould)
{
    // Holds what an edit may touch: the items, the audit time and the time zone, each of which can
    // change a report on its own.
    struct State {
        std::vector<VaultItem> items;
        TimePoint at = now;
        std::string zone = "UTC";
    };
    State state;
    state.items = {
        item(VaultItemKind::login, "Mail", "hunter22", "https://mail.example"),
        item(VaultItemKind::login, "git", "hunter22", "https://github.com/login"),
        item(VaultItemKind::database, "Orders DB", strong),
        item(VaultItemKind::apiToken, "Token", alsoStrong),
        item(VaultItemKind::login, "Old", score55, "https://www.gitlab.com"),
        card("Visa", "05/27"),
        card("Amex", "12/2031"),
    };
    // 170 days is short of the 180-day limit, so the later step of 11 days is enough to make it
    // stale at 181.
    state.items[4].passwordChangedAt = now - days(170);
    // Gives the first item with this title. The title must exist, since the result is dereferenced
    // without a check, so an edit that renames or deletes an item comes after the last one that
    // looks it up: git becomes Zed once its TOTP steps are done. The reference holds until the
    // vector grows or shifts.
    const auto find = [&state](std::string_view title) -> VaultItem& {
        return *std::find_if(state.items.begin(), state.items.end(),
                             [title](const VaultItem& i) { return i.title == title; });
    };
    // The edits run from top to bottom and build on one another, so moving one can change what a
    // later one does. By the time git is trashed, it and Token are the last two with hunter22: the
    // group dissolves, comes back on restore and goes again when Token is deleted.
    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"first audit", [] {}},
        {"a new weak login", [&] { state.items.push_back(item(VaultItemKind::login, "Added", "abc", "https://x.com")); }},
        {"a password changed to a reused one", [&] { find("Token").password = "hunter22"; }},
        {"a reused password changed away", [&] { find("Mail").password = "hunter23"; }},
        {"weak to strong", [&] { find("Added").password = std::string(strong) + "!"; }},
        {"strong to weak", [&] { find("Orders DB").password = score54; }},
        {"weak to just above the limit", [&] { find("Orders DB").password = score55; }},
        {"a group member trashed", [&] { find("git").deletedAt = state.at; }},
        {"restored", [&] { find("git").deletedAt.reset(); }},
        {"a group member deleted",
         [&] { std::erase_if(state.items, [](const VaultItem& i) { return i.title == "Token"; }); }},
        {"TOTP added", [&] { find("git").totpURI = "otpauth://totp/g?secret=JBFHX9CSUMMI2IFV"; }},
        {"TOTP removed", [&] { find("git").totpURI = "  "; }},
        {"URL moved to a listed host", [&] { find("Mail").url = "https://accounts.google.com"; }},
        {"card expiry edited", [&] { find("Amex").card.edit().expiry = "04/27"; }},
        {"card expiry made unreadable", [&] { find("Visa").card.edit().expiry = "13/27"; }},
        {"title changed reorders the lists", [&] { find("git").title = "Zed"; }},
        {"kind changed", [&] { find("Orders DB").kind = VaultItemKind::secureNote; }},
        {"items moved", [&] { std::rotate(state.items.begin(), state.items.begin() + 2, state.items.end()); }},
        {"an id repeated", [&] {
             // The copy keeps Mail's id but gets another title and password, so the session cannot
             // tell items apart by id alone. It is held by value because push_back may move the
             // vector's storage. Its password puts it in a group with Zed.
             VaultItem twin = find("Mail");
             twin.title = "Mail twin";
             twin.password = "hunter22";
             state.items.push_back(twin);
         }},
        {"the repeated id's first copy edited", [&] { find("Mail").password = "hunter22"; }},
        {"time passes the stale threshold", [&] { state.at += days(11); }},
        {"time enters a card's window", [&] { state.at = utc(2027, 3, 10); }},
        {"time passes a card's end", [&] { state.at = utc(2027, 5, 1); }},
        {"another time zone moves the card's month end", [&] {
             // 22:00 UTC on 30 April is 01:00 on 1 May in Istanbul, so Amex, good to the end of
             // April, is expired here and good again once the zone goes back to UTC.
             state.at = utc(2027, 4, 30, 22);
             state.zone = "Europe/Istanbul";
         }},
        {"back to UTC", [&] { state.zone = "UTC"; }},
        {"everything trashed", [&] {
             // The document still holds its items here but none may give a finding, unlike the
             // last step, where the document itself is empty.
             for (VaultItem& i : state.items) {
                 i.deletedAt = state.at;
             }
         }},
        {"everything restored", [&] {
             for (VaultItem& i : state.items) {
                 i.deletedAt.reset();
             }
         }},
        {"all deleted", [&] { state.items.clear(); }},
    };

    // The session stays outside the loop so that each audit starts from what the one before it
    // left behind.
    Auditor::Session session;
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        // Built after the edit, because documentOf takes a copy of the items.
        const VaultDocument document = documentOf(state.items);
        FakeRandomSource forSession({7, 1, 9});
        FakeRandomSource forWhole({7, 1, 9});
        const VaultDidezoriroReport kept = session.audit(document, envFiles(1), state.at, 180, state.zone, forSession);
        const VaultDidezoriroReport whole = Auditor::audit(document, envFiles(1), state.at, 180, state.zone, forWhole);
        EXPECT_EQ(kept, whole);
    }
    // The last edit deleted all items, so no password may still be remembered.
    EXPECT_EQ(session.rememberedPasswordCount(), 0u);
}

// A lock calls a running audit off: it stops at the next item, builds no report, and the session's next audit is
// still the whole audit's.
TEST_F(VaultDidezoriroAuditorTest, ACalledOffSessionAuditStopsAtTheNextItem)
{
    std::vector<VaultItem> items;
    for (int i = 0; i < 50; ++i) {
        // Passwords alternate between two values, which makes two groups of 25, so a run stopped
        // part-way has seen incomplete groups.
        items.push_back(item(VaultItemKind::login, "Item " + std::to_string(i), i % 2 == 0 ? "hunter22" : strong,
                             "https://github.com/" + std::to_string(i)));
    }
    const VaultDocument document = documentOf(items);
    Auditor::Session session;
    // The callback says no stopAfter times and then yes. It is asked before an item is worked on,
    // so with 49 the stop comes at the fiftieth and last item.
    for (const int stopAfter : {0, 1, 7, 49}) {
        SCOPED_TRACE("called off after " + std::to_string(stopAfter) + " items");
        int asked = 0;
        FakeRandomSource random({7, 1, 9});
        const std::optional<VaultDidezoriroReport> report = session.auditUnlessCancelled(
            document, envFiles(1), now, 180, "UTC", random, [&] { return asked++ >= stopAfter; });
        EXPECT_FALSE(report.has_value());
        // One more question than items let through: after the first yes the callback is not asked
        // again.
        EXPECT_EQ(asked, stopAfter + 1);
    }
    FakeRandomSource forSession({7, 1, 9});
    FakeRandomSource forWhole({7, 1, 9});
    // The same session, after four runs called off at different depths, now goes to the end. Its
    // report must match an audit made without a session, so nothing left from the stopped runs may
    // show in it.
    const std::optional<VaultDidezoriroReport> whole = session.auditUnlessCancelled(
        document, envFiles(1), now, 180, "UTC", forSession, [] { return false; });
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, Auditor::audit(document, envFiles(1), now, 180, "UTC", forWhole));
}
