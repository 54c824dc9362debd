/*
 * Checks two questions about paths against a real folder tree: whether one lies in a folder, and
 * whether two lead to the same file. Each test builds folders, links and files in a temporary
 * home, then goes through a table of paths with the expected answers. Links and .. have to be
 * followed before anything is compared, so that two spellings of one place agree.
 */
#include "vornkit/files/VornPaths.h"

#include <filesystem>
#include <fstream>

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
    // The path through not-yet has to count as inside although neither folder exists, so the check
    // cannot depend on finding the path on disk. The folder itself counts as inside, its parent
    // does not.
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

TEST_F(VornPathsContainmentTest, SameFileIsJudgedByTheFileNotItsName)
{
    const fs::path root = makeFolder("root");
    fs::create_directories(root / "vaults");
    fs::create_directories(root / "elsewhere");
    const fs::path vault = root / "vaults" / "home.vornvault";
    std::ofstream(vault) << "vault";
    std::ofstream(root / "vaults" / "copy.vornvault") << "vault";
    fs::create_symlink(vault, root / "elsewhere" / "link.vornvault");
    fs::create_directory_symlink(root / "vaults", root / "elsewhere" / "folder-link");
    // A hard link is a second name for the same file and no path shows the tie, so it takes the
    // file's identity on disk to see it.
    fs::create_hard_link(vault, root / "elsewhere" / "hard.vornvault");

    struct Case {
        fs::path other;
        bool same;
    };
    const Case cases[] = {
        {vault, true},
        {root / "vaults" / "." / "home.vornvault", true},
        {root / "elsewhere" / ".." / "vaults" / "home.vornvault", true},
        {root / "elsewhere" / "link.vornvault", true},                   // a link to it
        {root / "elsewhere" / "folder-link" / "home.vornvault", true},   // through a linked folder
        {root / "elsewhere" / "hard.vornvault", true},                   // another name of the same file
        {root / "vaults" / "copy.vornvault", false},                     // the same bytes, another file
        {root / "vaults" / "HOME.vornvault", false},
        {root / "vaults" / "missing.vornvault", false},                  // one exists, the other not
        {root / "vaults", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VornPaths::isSameFile(vault, c.other), c.same) << c.other;
        // Asked both ways round, since the answer must not depend on the order.
        EXPECT_EQ(VornPaths::isSameFile(c.other, vault), c.same) << c.other;
    }
    // Files not made yet are the same when their names lead to the same place.
    const fs::path unmade = root / "vaults" / "new.vornvault";
    EXPECT_TRUE(VornPaths::isSameFile(unmade, root / "elsewhere" / "folder-link" / "new.vornvault"));
    // No folder named sub is made, so the .. after it has to be worked out from the path's text.
    EXPECT_TRUE(VornPaths::isSameFile(unmade, root / "vaults" / "sub" / ".." / "new.vornvault"));
    EXPECT_FALSE(VornPaths::isSameFile(unmade, root / "vaults" / "other-new.vornvault"));
}

} // namespace
