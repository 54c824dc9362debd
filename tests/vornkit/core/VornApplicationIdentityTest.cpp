/*
 * Checks that the installed application identity reaches the parts that use it: defaults domain,
 * autostart file, request header, resource folder and withheld environment variables. The identity
 * is shared by the whole process, so the fixture saves the current one before each test and
 * installs it again afterwards. One test installs a full identity, the other an empty one to see
 * the fallback names.
 */
#include "vornkit/core/VornApplicationIdentity.h"

#include <gtest/gtest.h>

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/process/VornChildEnvironment.h"
#include "vornkit/system/VornLaunchAtLogin.h"

namespace {

// Installs another program's identity for one test and puts the previous one back.
class VornApplicationIdentityTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = VornApplicationIdentity::current(); }
    void TearDown() override { VornApplicationIdentity::install(m_previous); }

private:
    VornApplicationIdentity m_previous;
};

} // namespace

TEST_F(VornApplicationIdentityTest, EveryFrameworkPartNamesTheInstalledProgram)
{
    VornApplicationIdentity::install({
        .name = "OtherTool",
        .defaultsDomain = "com.example.othertool",
        .resourceFolder = "othertool",
        .secretVariableNames = {"OTHERTOOL_TOKEN"},
    });
    EXPECT_EQ(VornUserDefaults::standard().domain(), "com.example.othertool");
    EXPECT_EQ(VornLaunchAtLogin::desktopFileName(), "com.example.othertool.desktop");
    EXPECT_EQ(VornLaunchAtLogin::autostartFile().filename(), "com.example.othertool.desktop");
    EXPECT_TRUE(VornAICreditsGateway::currentAppHeader().starts_with("OtherTool/"));
    EXPECT_EQ(VornPaths::resourceDirectory().filename(), "othertool");
    EXPECT_TRUE(VornChildEnvironment::isWithheld("OTHERTOOL_TOKEN"));
    // The secret names are replaced and not added to, so the fallback program's variable is no
    // longer withheld once another identity names its own.
    EXPECT_FALSE(VornChildEnvironment::isWithheld("VORNKELO_MASTER_PASSWORD"));
    const std::optional<std::string> entry = VornLaunchAtLogin::desktopEntry("/usr/bin/othertool");
    ASSERT_TRUE(entry);
    // The line breaks on both sides require a complete Name line; a longer name or a key merely
    // ending in "Name" would not match.
    EXPECT_NE(entry->find("\nName=OtherTool\n"), std::string::npos) << *entry;
}

TEST_F(VornApplicationIdentityTest, WithoutAnInstalledIdentityTheFrameworkKeepsItsFormerNames)
{
    // An identity with no fields set makes every part checked below use its built-in name.
    VornApplicationIdentity::install({});
    EXPECT_EQ(VornUserDefaults::standardDomain(), "com.zarquelon.vornkelo");
    EXPECT_EQ(VornLaunchAtLogin::desktopFileName(), "com.zarquelon.vornkelo.desktop");
    EXPECT_TRUE(VornAICreditsGateway::currentAppHeader().starts_with("VornKelo/"));
    EXPECT_EQ(VornPaths::resourceDirectory().filename(), "vornkelo");
    EXPECT_TRUE(VornChildEnvironment::isWithheld("VORNKELO_MASTER_PASSWORD"));
}
