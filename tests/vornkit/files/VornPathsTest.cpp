#include "vornkit/files/VornPaths.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class VornPathsContainmentTest : public VornTempHomeTest {};

TEST_F(VornPathsContainmentTest, JudgesPathsByWhereTheyLead)
{
    const fs::path root = makeFolder("root");
    fs::create_directories(root / "vault" / "Backups");
    fs::create_directories(root / "vaultish");
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "vault", root / "elsewhere" / "link-in");

    struct Case {
        fs::path path;
        bool inside;
    };
    const Case cases[] = {
        {root / "vault", true},
        {root / "vault" / "Backups", true},
        {root / "vault" / "not-yet" / "made", true},
        {root / "vault" / ".." / "vaultish", false}, // shares a prefix of characters, not of folders
        {root / "vaultish", false},
        {root / "vault" / ".." / "vault" / "Backups", true},
        {root / "elsewhere", false},
        {root / "elsewhere" / "link-in" / "Backups", true}, // a link into the folder leads inside
        {root, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VornPaths::isSameOrInside(c.path, root / "vault"), c.inside) << c.path;
    }
}

} // namespace
