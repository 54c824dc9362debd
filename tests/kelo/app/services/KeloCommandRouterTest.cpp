/*
 * Checks KeloCommandRouter as a plain mapping from a command and the vault's state to a
 * KeloCommandPlan, without carrying out the plan. Commands arrive either as vornkelo URLs, which
 * are parsed first, or as suite envelopes from another app. The tables run each command once
 * against an unlocked state with items and once against a locked state without any. Whole plans
 * are compared, so a field that a case does not mention must keep its default, and a side effect
 * added to the router shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SystemSources.h"
#include "kelo/app/services/KeloCommandRouter.h"

namespace {

using Page = KeloCommandPage;

// The code setup is stored as given, so a test can pass a bare secret, an otpauth URI or mere
// blanks.
VaultItem makeItem(std::string title, std::string totp, bool trashed = false,
                   VaultItemKind kind = VaultItemKind::login)
{
    VaultItem item = VaultItem::makeNew(kind, std::move(title), SecretEnvironment::personal, systemClock(),
                                        systemRandom());
    item.totpURI = std::move(totp);
    if (trashed) {
        // A deletion time is what marks an item as trashed; the creation time serves, as only its
        // presence matters here.
        item.deletedAt = item.createdAt;
    }
    return item;
}

class KeloCommandRouterTest : public ::testing::Test {
protected:
    // Document order: a trashed item with a code first, so "the first item with a code" would be it.
    std::vector<VaultItem> items{
        makeItem("Old Forge", "JBFHX9CSUMMI2IFV", true),
        makeItem("GitHub", "otpauth://totp/GitHub?secret=JBFHX9CSUMMI2IFV"),
        makeItem("GitHub Enterprise", "JBFHX9CSUMMI2IFV"),
        makeItem("Mail", "  \n"),
        makeItem("Cloud Console", "JBFHX9CSUMMI2IFV"),
    };
    // Kept apart from the items above, so a bundle can only be found through the offered list.
    std::vector<VaultItem> bundles{
        makeItem("api .env", "", false, VaultItemKind::envSecret),
        makeItem("billing .env", "", false, VaultItemKind::envSecret),
    };
    // Points into bundles and therefore has to be declared after it, since members are initialised
    // in order of declaration. Growing or reassigning bundles in a test would leave these pointers
    // dangling.
    std::vector<const VaultItem*> offered{&bundles[0], &bundles[1]};

    [[nodiscard]] KeloCommandState unlocked() const
    {
        return {true, items, offered};
    }
    // Carries no items at all, so a plan made from it has no item to name.
    [[nodiscard]] static KeloCommandState locked() { return {false, {}, {}}; }

    // A text that does not parse fails the test and yields an empty plan. That equals the plan
    // expected for a locked "new", which is why the parse is checked here and not left to the
    // comparison.
    [[nodiscard]] static KeloCommandPlan url(std::string_view text, const KeloCommandState& state)
    {
        const auto command = KeloURLCommand::parse(text);
        EXPECT_TRUE(command.has_value()) << text;
        return command ? KeloCommandRouter::plan(*command, state) : KeloCommandPlan{};
    }

    // The sender is fixed, which is why the expected log lines and lock reasons all end in
    // "VornShell".
    [[nodiscard]] static VornSuiteCommandEnvelope envelope(VornSuiteCommandKind kind,
                                                           std::optional<std::string> payload = std::nullopt,
                                                           std::optional<std::string> targetName = std::nullopt)
    {
        VornSuiteCommandEnvelope result;
        result.sourceApp = VornSuiteApp::vornShell;
        result.kind = kind;
        result.payload = std::move(payload);
        result.targetName = std::move(targetName);
        return result;
    }
};

TEST_F(KeloCommandRouterTest, OneTimeCodeGoesOnlyToTheItemTheTextNames)
{
    // Names for the fixture's items by position; reordering that list breaks the tables in this
    // file.
    const auto& forge = items[0];
    const auto& github = items[1];
    const auto& enterprise = items[2];
    const auto& mail = items[3];
    const auto& cloud = items[4];
    struct Case {
        std::string text;
        std::optional<VornUUID> expected;
    };
    // An id matches in either letter case. Otherwise the text is looked for in the titles: "cloud"
    // occurs in one, so that item is taken; "github" occurs in both GitHub and GitHub Enterprise,
    // and the exact title decides; "hub" occurs in the same two but equals neither, so no code is
    // given out rather than a guessed one.
    const std::vector<Case> cases{
        {github.id.string(), github.id},
        {github.id.lowercaseString(), github.id},
        {"cloud", cloud.id},                       // one item answers the text
        {"  Cloud Console ", cloud.id},            // trimmed
        {"github", github.id},                     // two answer, one is titled so
        {"GITHUB ENTERPRISE", enterprise.id},
        {"hub", std::nullopt},                     // two answer, neither titled so
        {"", std::nullopt},                        // names nothing, however many items have codes
        {"   ", std::nullopt},
        {forge.id.string(), std::nullopt},         // in the trash
        {"Old Forge", std::nullopt},
        {mail.id.string(), std::nullopt},          // blank setup: no code
        {"Mail", std::nullopt},
        {VornUUID::random().string(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeloCommandRouter::namedTOTPItem(items, c.text), c.expected) << "'" << c.text << "'";
    }
}

TEST_F(KeloCommandRouterTest, EveryURLFormUnlockedAndLocked)
{
    const auto& github = items[1];
    struct Case {
        std::string url;
        KeloCommandPlan whenUnlocked;
        KeloCommandPlan whenLocked;
    };
    // Starts from a default plan, so each case spells out only the fields that its command sets.
    const auto planOf = [](auto fill) {
        KeloCommandPlan p;
        fill(p);
        return p;
    };
    // A locked vault has no code to copy, so the code commands only bring up the studio, just as
    // unlock does.
    const KeloCommandPlan studioOnly = planOf([](auto& p) { p.showStudio = true; });
    // A search keeps its query while locked, and one without q sets an empty query, which differs
    // from leaving it unset. The totp, otp and 2fa forms lead to the same lookup, whether the text
    // comes as id, q or name; "hub" fits two items, so it becomes a search instead of a copy. A
    // locked "new" does nothing at all, and the audit and SSH pages open without their refresh
    // while locked.
    const std::vector<Case> cases{
        {"vornkelo://search?q=aws",
         planOf([](auto& p) { p.showStudio = true, p.page = Page::allItems, p.searchQuery = "aws"; }),
         planOf([](auto& p) { p.showStudio = true, p.page = Page::allItems, p.searchQuery = "aws"; })},
        {"vornkelo://search", planOf([](auto& p) { p.showStudio = true, p.page = Page::allItems, p.searchQuery = ""; }),
         planOf([](auto& p) { p.showStudio = true, p.page = Page::allItems, p.searchQuery = ""; })},
        {"vornkelo://totp?id=" + github.id.string(), planOf([&](auto& p) { p.copyTOTPItemID = github.id; }),
         studioOnly},
        {"vornkelo://otp?q=hub", planOf([](auto& p) { p.showStudio = true, p.searchQuery = "hub"; }), studioOnly},
        {"vornkelo:2fa?name=Cloud", planOf([&](auto& p) { p.copyTOTPItemID = items[4].id; }), studioOnly},
        {"vornkelo://new?type=ssh", planOf([](auto& p) { p.beginNewItemKind = VaultItemKind::sshKey; }), {}},
        {"vornkelo://new", planOf([](auto& p) { p.beginNewItemKind = VaultItemKind::login; }), {}},
        {"vornkelo://lock", planOf([](auto& p) { p.lockReason = "vornkelo://lock"; }),
         planOf([](auto& p) { p.lockReason = "vornkelo://lock"; })},
        {"vornkelo://unlock", studioOnly, studioOnly},
        {"vornkelo://generator", planOf([](auto& p) { p.page = Page::generator; }),
         planOf([](auto& p) { p.page = Page::generator; })},
        {"vornkelo://didezoriro",
         planOf([](auto& p) { p.page = Page::didezoriro, p.refreshAuditWithWorkspaceScan = true; }),
         planOf([](auto& p) { p.page = Page::didezoriro; })},
        {"vornkelo://ssh", planOf([](auto& p) { p.page = Page::sshAndEnv, p.refreshSSHStudio = true; }),
         planOf([](auto& p) { p.page = Page::sshAndEnv; })},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(url(c.url, unlocked()), c.whenUnlocked) << c.url;
        EXPECT_EQ(url(c.url, locked()), c.whenLocked) << c.url;
    }
}

TEST_F(KeloCommandRouterTest, TotpFromTheTrashOrWithoutNameShowsTheSearchInstead)
{
    // This item has a code but lies in the trash, so its id is handed on as the search text.
    const auto plan = url("vornkelo://totp?id=" + items[0].id.string(), unlocked());
    EXPECT_FALSE(plan.copyTOTPItemID);
    EXPECT_TRUE(plan.showStudio);
    EXPECT_EQ(plan.searchQuery, items[0].id.string());
    // A parsed command never has an empty text, but one built by hand must not pick the first code either.
    const auto empty = KeloCommandRouter::plan(KeloURLCommand::totp(""), unlocked());
    // Four of the fixture's items hold a usable setup, so a fallback to the first one would show
    // up here.
    EXPECT_FALSE(empty.copyTOTPItemID);
    EXPECT_TRUE(empty.showStudio);
}

TEST_F(KeloCommandRouterTest, EverySuiteKindLogsOnceAndDoesItsPart)
{
    using K = VornSuiteCommandKind;
    // The log line is part of the expected plan in both states, so each command has to be logged
    // even where it does nothing else.
    const auto withLog = [](std::string_view kind, auto fill) {
        KeloCommandPlan p;
        p.logMessage = "Suite command " + std::string(kind) + " from VornShell";
        fill(p);
        return p;
    };
    const auto none = [](auto&) {};
    struct Case {
        VornSuiteCommandEnvelope envelope;
        KeloCommandPlan whenUnlocked;
        KeloCommandPlan whenLocked;
    };
    // Copying takes the payload, or the target name if there is no payload. An unlocked request
    // that names no usable item, such as "Old Forge" in the trash, does nothing further, unlike
    // the URL form, which falls back to a search. An empty quick search leaves the query unset.
    // Injecting "billing" finds "billing .env" among the offered bundles; without a match the page
    // still opens, only with no bundle chosen. A command meant for the shell is logged and nothing
    // more.
    const std::vector<Case> cases{
        {envelope(K::keloLockVault), withLog("keloLockVault", [](auto& p) { p.lockReason = "suite command from VornShell"; }),
         withLog("keloLockVault", [](auto& p) { p.lockReason = "suite command from VornShell"; })},
        {envelope(K::keloUnlockVault), withLog("keloUnlockVault", [](auto& p) { p.showStudio = true; }),
         withLog("keloUnlockVault", [](auto& p) { p.showStudio = true; })},
        {envelope(K::keloQuickSearch, "db"),
         withLog("keloQuickSearch", [](auto& p) { p.searchQuery = "db", p.toggleQuickSearch = true; }),
         withLog("keloQuickSearch", [](auto& p) { p.searchQuery = "db", p.toggleQuickSearch = true; })},
        {envelope(K::keloQuickSearch, ""), withLog("keloQuickSearch", [](auto& p) { p.toggleQuickSearch = true; }),
         withLog("keloQuickSearch", [](auto& p) { p.toggleQuickSearch = true; })},
        {envelope(K::keloCopyTOTP, "Cloud"), withLog("keloCopyTOTP", [&](auto& p) { p.copyTOTPItemID = items[4].id; }),
         withLog("keloCopyTOTP", [](auto& p) { p.showStudio = true; })},
        {envelope(K::keloCopyTOTP, std::nullopt, "GitHub"),
         withLog("keloCopyTOTP", [&](auto& p) { p.copyTOTPItemID = items[1].id; }),
         withLog("keloCopyTOTP", [](auto& p) { p.showStudio = true; })},
        // No payload and no name: names nothing, so nothing is copied (and nothing else happens).
        {envelope(K::keloCopyTOTP), withLog("keloCopyTOTP", none),
         withLog("keloCopyTOTP", [](auto& p) { p.showStudio = true; })},
        {envelope(K::keloCopyTOTP, "Old Forge"), withLog("keloCopyTOTP", none),
         withLog("keloCopyTOTP", [](auto& p) { p.showStudio = true; })},
        {envelope(K::keloInjectEnv, "billing"),
         withLog("keloInjectEnv",
                 [&](auto& p) { p.showStudio = true, p.page = Page::sshAndEnv, p.envRunnerItemID = bundles[1].id; }),
         withLog("keloInjectEnv", [](auto& p) { p.showStudio = true, p.page = Page::sshAndEnv; })},
        {envelope(K::keloInjectEnv, "nothing-like-it"),
         withLog("keloInjectEnv", [](auto& p) { p.showStudio = true, p.page = Page::sshAndEnv; }),
         withLog("keloInjectEnv", [](auto& p) { p.showStudio = true, p.page = Page::sshAndEnv; })},
        {envelope(K::keloInjectEnv), withLog("keloInjectEnv", [](auto& p) { p.showStudio = true, p.page = Page::sshAndEnv; }),
         withLog("keloInjectEnv", [](auto& p) { p.showStudio = true, p.page = Page::sshAndEnv; })},
        {envelope(K::shellOpenSSH), withLog("shellOpenSSH", none), withLog("shellOpenSSH", none)},
    };
    for (const Case& c : cases) {
        // The envelope holds only the enum value, so its raw name is fetched to tell the cases
        // apart in a failure.
        const std::string kind(VornSuiteCommandKinds::rawValue(c.envelope.kind));
        EXPECT_EQ(KeloCommandRouter::plan(c.envelope, unlocked()), c.whenUnlocked) << kind;
        EXPECT_EQ(KeloCommandRouter::plan(c.envelope, locked()), c.whenLocked) << kind;
    }
}

} // namespace
