/*
 * Checks how the version and build number are chosen from given values and fallbacks, and how they
 * are displayed and parsed.
 */
#include "vornkit/version/VornAppVersion.h"

#include <gtest/gtest.h>

#include "vornkit/core/VornBuildInfo.h"

TEST(VornAppVersionTest, TrimsValuesAndFallsBackWhenEmpty)
{
    const auto trimmed = VornAppVersion::resolve("  1.2.0\n", std::nullopt, "1.0.0", "100");
    EXPECT_EQ(trimmed, (VornAppVersion {"1.2.0", "100"}));
    EXPECT_EQ(trimmed.detailedDisplay(), "v1.2.0 (100)");

    // White space alone counts as empty. The fallback is used as given, so " 100 " keeps its
    // spaces.
    EXPECT_EQ(VornAppVersion::resolve("   ", "\t", "1.0.0", " 100 "), (VornAppVersion {"1.0.0", " 100 "}));
    EXPECT_EQ(VornAppVersion::resolve("2.0.0", "42", "1.0.0", "100"), (VornAppVersion {"2.0.0", "42"}));
}

TEST(VornAppVersionTest, DisplayFormsAndSemVer)
{
    const VornAppVersion version {"1.2.0", "120"};
    EXPECT_EQ(version.tag(), "v1.2.0");
    EXPECT_EQ(version.detailedDisplay(), "v1.2.0 (120)");
    EXPECT_EQ(version.semVer(), VornSemVer(1, 2, 0));
    // A suffix makes the whole semVer result empty; it is not cut down to 1.2.0.
    EXPECT_EQ((VornAppVersion {"1.2.0-beta", "1"}).semVer(), std::nullopt);
}

TEST(VornAppVersionTest, CurrentIsTheBuildsOwnVersion)
{
    const VornAppVersion current = VornAppVersion::current();
    EXPECT_EQ(current.shortVersion, VornBuildInfo::version);
    EXPECT_EQ(current.buildNumber, VornBuildInfo::build);
    // The build's own version must therefore stay three plain numbers, without a suffix.
    EXPECT_TRUE(current.semVer().has_value());
}
