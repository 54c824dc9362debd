/*
 * Pins down the catalogue of app identities and the ways in which a name leads to one. fromRaw
 * accepts the stored name and nothing else, resolve tidies up a free-form name first and also
 * knows some aliases, and resolveFirst goes through several sources until one resolves. current
 * does this for the running application, whose desktop file name is a process-wide Qt setting, so
 * the test that changes it empties it again. JSON uses the stored names and is as strict as
 * fromRaw.
 */
#include "vornkit/desktop/emblems/VornAppIdentity.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "VornEmblemTestSupport.h"
#include "vornkit/json/VornJson.h"

namespace {

using VornAppIdentities::resolve;

TEST(VornAppIdentityTest, CataloguesSeventySixDistinctLowerCaseNamesWithThisAppAtSixtyFour)
{
    const auto& cases = VornAppIdentities::allCases();
    ASSERT_EQ(cases.size(), 76U);
    std::set<std::string_view> seen;
    int prefixed = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string_view raw = VornAppIdentities::rawValue(cases[i]);
        SCOPED_TRACE(std::string(raw));
        // Position and index must agree, as the emblem tests tell the groups of drawings apart by
        // index.
        EXPECT_EQ(VornAppIdentities::caseIndex(cases[i]), i);
        EXPECT_GE(raw.size(), 6U);
        EXPECT_LE(raw.size(), 16U);
        for (const char c : raw) {
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        }
        // insert reports false for a name already in the set, which is how a duplicate shows.
        EXPECT_TRUE(seen.insert(raw).second);
        prefixed += raw.starts_with("vorn") ? 1 : 0;
        EXPECT_EQ(VornAppIdentities::fromRaw(raw), cases[i]);
    }
    // Five of the 76 names therefore start differently.
    EXPECT_EQ(prefixed, 71);
    // The loop accepts any order as long as index and position agree; these fixed places catch an
    // entry inserted or moved in the middle.
    EXPECT_EQ(VornAppIdentities::caseIndex(VornAppIdentity::vornKelo), 64U);
    EXPECT_EQ(VornAppIdentities::rawValue(VornAppIdentity::vornKelo), "vornkelo");
    EXPECT_EQ(VornAppIdentities::caseIndex(VornAppIdentity::vornShell), 61U);
    EXPECT_EQ(VornAppIdentities::caseIndex(VornAppIdentity::vornQuery), 62U);
    EXPECT_EQ(VornAppIdentities::caseIndex(VornAppIdentity::vornPlay), 30U);
}

TEST(VornAppIdentityTest, RawValueLookupIsExact)
{
    EXPECT_EQ(VornAppIdentities::fromRaw("vornkelo"), VornAppIdentity::vornKelo);
    // Unlike resolve, which accepts this spelling.
    EXPECT_EQ(VornAppIdentities::fromRaw("VornKelo"), std::nullopt);
    EXPECT_EQ(VornAppIdentities::fromRaw(" vornkelo"), std::nullopt);
    EXPECT_EQ(VornAppIdentities::fromRaw(""), std::nullopt);
}

TEST(VornAppIdentityTest, ResolvesTheLastDotPieceIgnoringCaseBlanksAndPunctuation)
{
    struct Case {
        const char* name;
        std::optional<VornAppIdentity> expected;
    };
    // Only the last piece between dots counts, so "VornKelo.app" is looked up as "app" and fails.
    // Empty pieces are passed over, which is why "vornkelo." still resolves and "..." does not.
    // Blanks and punctuation are dropped, leaving nothing of "-", while the "ö" is not folded to a
    // plain "o". The last five are aliases, whose names differ from the identity they lead to.
    const Case cases[] = {
        {"com.zarquelon.vornkelo", VornAppIdentity::vornKelo},
        {"VornKelo", VornAppIdentity::vornKelo},
        {"Vorn Kelo", VornAppIdentity::vornKelo},
        {"Vorn-Kelo", VornAppIdentity::vornKelo},
        {"vorn_kelo!", VornAppIdentity::vornKelo},
        {"VornKelo.app", std::nullopt},
        {"vornkelo.plist", std::nullopt},
        {"vornkelo.", VornAppIdentity::vornKelo},
        {"", std::nullopt},
        {"...", std::nullopt},
        {"-", std::nullopt},
        {"vornkelö", std::nullopt},
        {"Vorn Terminal", VornAppIdentity::vornShell},
        {"com.zarquelon.vornterm", VornAppIdentity::vornShell},
        {"Vorn Database", VornAppIdentity::vornQuery},
        {"vorn-music", VornAppIdentity::vornTune},
        {"VornScreenshot", VornAppIdentity::vornSnap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve(c.name), c.expected);
    }
    EXPECT_EQ(VornAppIdentities::vornTerminal, VornAppIdentity::vornShell);
}

TEST(VornAppIdentityTest, CurrentTriesEachSourceInOrderAndFallsBackToTheProcessName)
{
    // Each source names a different identity, so the result tells which one was used. The steps
    // below spoil them one by one from the front.
    VornAppIdentitySources sources{"com.zarquelon.vornkelo", "Vorn Query", "vornsync", "vornping"};
    EXPECT_EQ(VornAppIdentities::resolveFirst(sources), VornAppIdentity::vornKelo);
    sources.bundleIdentifier = "org.example.unknown";
    EXPECT_EQ(VornAppIdentities::resolveFirst(sources), VornAppIdentity::vornQuery);
    // A source that is absent is skipped just like one that resolves to nothing.
    sources.displayName.reset();
    EXPECT_EQ(VornAppIdentities::resolveFirst(sources), VornAppIdentity::vornSync);
    sources.bundleName = "Something Else";
    EXPECT_EQ(VornAppIdentities::resolveFirst(sources), VornAppIdentity::vornPing);
    sources.processName = "test_program";
    EXPECT_EQ(VornAppIdentities::resolveFirst(sources), std::nullopt);
}

TEST(VornAppIdentityTest, CurrentReadsTheRunningApplicationsNames)
{
    VornEmblemTestSupport::application();
    // No name the test program itself carries may resolve, or the fallback could not be told from
    // a match.
    EXPECT_EQ(VornAppIdentities::current(), std::nullopt);
    QGuiApplication::setDesktopFileName("com.zarquelon.vornkelo");
    EXPECT_EQ(VornAppIdentities::current(), VornAppIdentity::vornKelo);
    QGuiApplication::setDesktopFileName(QString());
    EXPECT_EQ(VornAppIdentities::current(), std::nullopt);
}

TEST(VornAppIdentityTest, EncodesAsItsRawValueAndRefusesUnknownNames)
{
    const nlohmann::json json = VornAppIdentity::vornKelo;
    EXPECT_EQ(json, "vornkelo");
    EXPECT_EQ(json.get<VornAppIdentity>(), VornAppIdentity::vornKelo);
    EXPECT_THROW((void)nlohmann::json("VornKelo").get<VornAppIdentity>(), VornJson::Error);
    // The index of vornKelo, refused all the same: only names are accepted, not positions.
    EXPECT_THROW((void)nlohmann::json(64).get<VornAppIdentity>(), VornJson::Error);
}

} // namespace
