/*
 * Plants small shell scripts in temporary folders and checks which of them the locator returns.
 * The tests cover the rank of the folders (bin below the resources, the resources, extra folders,
 * PATH, with system folders ahead of PATH), the PATH entries that are skipped, and the files and
 * names that do not count as programs.
 */
#include "vornkit/process/VornBinaryLocator.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"

namespace fs = std::filesystem;

class VornBinaryLocatorTest : public VornTempHomeTest {
protected:
    // The mode is set after the text is written, so even a mode that denies writing would work.
    fs::path makeProgram(const fs::path& folder, const std::string& name, fs::perms mode = fs::perms::owner_all)
    {
        fs::create_directories(folder);
        const fs::path file = folder / name;
        VornTestFiles::writeText(file, "#!/bin/sh\nexit 0\n");
        fs::permissions(file, mode);
        return file;
    }
    // The search also reaches real system folders, so this has to be a name that no installed
    // program carries.
    static constexpr const char* uniqueName = "vorn-locator-test-tool";
};

TEST_F(VornBinaryLocatorTest, SearchesResourcesThenExtraFoldersThenPath)
{
    const fs::path resources = makeFolder("resources");
    const fs::path extra = makeFolder("extra");
    const fs::path onPath = makeFolder("onpath");
    const ScopedEnvironmentVariable path("PATH", onPath.c_str());
    const fs::path inPath = makeProgram(onPath, uniqueName);
    const std::vector<fs::path> extras {extra};
    // Each step below plants the same name in a folder of higher rank and leaves the earlier
    // copies in place, so a changed result comes from the search order alone.
    EXPECT_EQ(VornBinaryLocator::locate(uniqueName, resources, extras), inPath);

    const fs::path inExtra = makeProgram(extra, uniqueName);
    EXPECT_EQ(VornBinaryLocator::locate(uniqueName, resources, extras), inExtra);

    const fs::path inResources = makeProgram(resources, uniqueName);
    EXPECT_EQ(VornBinaryLocator::locate(uniqueName, resources, extras), inResources);

    // The resource folder still holds its own copy here, and the one in its bin folder wins.
    const fs::path inResourceBin = makeProgram(resources / "bin", uniqueName);
    EXPECT_EQ(VornBinaryLocator::locate(uniqueName, resources, extras), inResourceBin);

    // Without a resource folder the search starts with the extra folders.
    EXPECT_EQ(VornBinaryLocator::locate(uniqueName, std::nullopt, extras), inExtra);
}

TEST_F(VornBinaryLocatorTest, SystemFoldersComeBeforePath)
{
    const fs::path onPath = makeFolder("onpath");
    makeProgram(onPath, "sh");
    const ScopedEnvironmentVariable path("PATH", onPath.c_str());
    const auto found = VornBinaryLocator::locate("sh", std::nullopt, {});
    ASSERT_TRUE(found.has_value());
    // Just the folder is compared, because sh may sit in different places on different systems.
    EXPECT_NE(found->parent_path(), onPath);
}

TEST_F(VornBinaryLocatorTest, OnlyAbsolutePathEntriesAreSearched)
{
    // A planted program in the current folder must not be found through "", "." or a relative entry.
    const fs::path current = makeFolder("cwd");
    makeProgram(current, uniqueName);
    makeProgram(current / "bin", uniqueName);
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const fs::path previous = fs::current_path();
    fs::current_path(current);
    const fs::path b = makeFolder("b");
    const fs::path inB = makeProgram(b, uniqueName);
    {
        // This splits into empty entries, ".", "bin" and the folder a, which was never created, so
        // nothing is left to find.
        const ScopedEnvironmentVariable path("PATH", (":.:bin::" + (root() / "a").string() + "::").c_str());
        EXPECT_EQ(VornBinaryLocator::locate(uniqueName, std::nullopt, {}), std::nullopt);
    }
    {
        const ScopedEnvironmentVariable path("PATH", ((root() / "a").string() + "::." + ":" + b.string() + ":").c_str());
        EXPECT_EQ(VornBinaryLocator::locate(uniqueName, std::nullopt, {}), inB);
    }
    fs::current_path(previous);
}

TEST_F(VornBinaryLocatorTest, PassesOverFilesThatAreNotExecutableAndFolders)
{
    const fs::path first = makeFolder("first");
    const fs::path second = makeFolder("second");
    const fs::path third = makeFolder("third");
    makeProgram(first, uniqueName, fs::perms::owner_read | fs::perms::owner_write);
    // A folder usually carries execute bits as well, so a check of the permissions alone would
    // accept it.
    fs::create_directories(second / uniqueName);
    const fs::path good = makeProgram(third, uniqueName);
    const std::vector<fs::path> extras {first, second, third};
    const ScopedEnvironmentVariable path("PATH", "/nonexistent");
    EXPECT_EQ(VornBinaryLocator::locate(uniqueName, std::nullopt, extras), good);
}

TEST_F(VornBinaryLocatorTest, NamesThatAreNotPlainFileNamesFindNothing)
{
    const fs::path folder = makeFolder("tools");
    // The program does exist in sub, so "sub/vorn-locator-test-tool" would be found if names were
    // simply joined to the folders.
    makeProgram(folder / "sub", uniqueName);
    const std::vector<fs::path> extras {folder};
    for (const char* name : {"", ".", "..", "sub/vorn-locator-test-tool", "/bin/sh"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(VornBinaryLocator::locate(name, std::nullopt, extras), std::nullopt);
    }
    EXPECT_EQ(VornBinaryLocator::locate("no-such-tool-anywhere-vorn", std::nullopt, extras), std::nullopt);
}
