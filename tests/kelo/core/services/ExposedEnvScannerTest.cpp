/*
 * Checks a workspace scan that looks for env files on disk and reports the names of the secrets
 * they hold. Each test builds a small folder tree, runs the scan over it and compares display
 * paths or whole findings. The fixture's helpers carry that path: one writes files, one scans a
 * single root with depth 3 and limit 40 unless told otherwise, and one reduces findings to their
 * paths. Passing no roots at all makes the scan use the default folders under home, which is why
 * some tests call it directly.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace {

using SSHKeyAndEnvService::scanWorkspaceForExposedEnvFiles;

class ExposedEnvScannerTest : public VornTempHomeTest {
protected:
    void put(const std::filesystem::path& file, const std::string& text) const
    {
        // The parent folders come first, so a test can name a nested file without building its
        // folders.
        std::filesystem::create_directories(file.parent_path());
        VornTestFiles::writeText(file, text);
    }

    [[nodiscard]] static std::vector<std::string> displayPaths(const std::vector<ExposedEnvFileFinding>& findings)
    {
        std::vector<std::string> out;
        for (const ExposedEnvFileFinding& finding : findings) {
            out.push_back(finding.displayPath);
        }
        return out;
    }

    [[nodiscard]] std::vector<ExposedEnvFileFinding> scan(const std::filesystem::path& root, int depth = 3,
                                                          std::size_t limit = 40) const
    {
        // Passing an explicit one-element list keeps the default folders out of the result.
        return scanWorkspaceForExposedEnvFiles(std::vector<std::filesystem::path>{root}, depth, limit);
    }
};

TEST_F(ExposedEnvScannerTest, WithoutDefaultFoldersThereIsNothingToScan)
{
    // No project folder exists in the home yet, and a default root is listed only when its folder
    // exists.
    EXPECT_TRUE(SSHKeyAndEnvService::defaultWorkspaceRoots().empty());
    EXPECT_TRUE(scanWorkspaceForExposedEnvFiles(std::nullopt, 3, 40).empty());
}

TEST_F(ExposedEnvScannerTest, FindsAnEnvFileInADefaultRoot)
{
    // Both lines count as keys, but only DB_PASSWORD is listed as a secret name. Sites holds no
    // env file and is still a default root, because existing is enough.
    put(home() / "Projects/app/.env", "DB_PASSWORD=hunter2\nPORT=1\n");
    std::filesystem::create_directories(home() / "Sites");
    EXPECT_EQ(SSHKeyAndEnvService::defaultWorkspaceRoots(),
              (std::vector<std::filesystem::path>{home() / "Projects", home() / "Sites"}));

    const std::vector<ExposedEnvFileFinding> findings = scanWorkspaceForExposedEnvFiles(std::nullopt, 3, 40);
    ASSERT_EQ(findings.size(), 1U);
    EXPECT_EQ(findings[0].displayPath, "~/Projects/app/.env");
    EXPECT_EQ(findings[0].id, (home() / "Projects/app/.env").string());
    EXPECT_EQ(findings[0].fileURL, home() / "Projects/app/.env");
    EXPECT_EQ(findings[0].keyCount, 2);
    EXPECT_EQ(findings[0].secretKeyNames, std::vector<std::string>{"DB_PASSWORD"});
    EXPECT_TRUE(findings[0].modifiedAt.has_value());
}

TEST_F(ExposedEnvScannerTest, OnlyEnvFileNamesAreCandidates)
{
    // The name match ignores case: .ENV.Local is found and .ENV.EXAMPLE is refused like its
    // lower-case twin. The test needs a case-sensitive file system, since .env.local and
    // .ENV.Local must exist side by side.
    const std::filesystem::path root = makeFolder("ws");
    for (const char* name : {".env.local", ".env.production", ".ENV.Local", ".env.example", ".ENV.EXAMPLE",
                             ".env.sample", ".env.template", ".env.dist", ".env.schema", "app.env", ".envrc", "env"}) {
        put(root / name, "A=1\n");
    }
    // Sorting makes the comparison independent of the walk's order; upper case sorts before lower
    // case, so .ENV.Local comes first.
    std::vector<std::string> found = displayPaths(scan(root));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{(root / ".ENV.Local").string(), (root / ".env.local").string(),
                                               (root / ".env.production").string()}));
}

TEST_F(ExposedEnvScannerTest, SizeWindowAndContentDecideAFinding)
{
    const std::filesystem::path root = makeFolder("ws");
    put(root / "empty/.env", "");
    put(root / "comments/.env", "# just a note\n\n# another\n");
    // The text is exactly 512000 bytes: 2 for "A=", 511997 of filler and 1 newline. That size is
    // still reported, while one more byte in over/.env drops the file, so the upper bound is
    // inclusive.
    std::string exact = "A=";
    exact += std::string(512000 - exact.size() - 1, 'x') + "\n";
    put(root / "exact/.env", exact);
    put(root / "over/.env", exact + "B");
    // The explicit length 6 takes in the literal's closing zero byte after A, =, 0xFF, 0xFE and
    // the newline. Neither 0xFF nor 0xFE can occur in UTF-8 text.
    put(root / "binary/.env", std::string("A=\xff\xfe\n", 6));
    EXPECT_EQ(displayPaths(scan(root)), std::vector<std::string>{(root / "exact/.env").string()});
}

TEST_F(ExposedEnvScannerTest, DepthAndSkippedFoldersBoundTheWalk)
{
    const std::filesystem::path root = makeFolder("ws");
    // Depth counts folders below the root: c is the third and is still read at depth 3, d is the
    // fourth and is not.
    put(root / "a/b/c/.env", "A=1\n");
    put(root / "a/b/c/d/.env", "A=1\n");
    put(root / "node_modules/.env", "A=1\n");
    put(root / "x/node_modules/pkg/.env", "A=1\n");
    // Skipped folder names are matched with case, at whatever level they occur, so Node_Modules is
    // walked although node_modules is not.
    put(root / "Node_Modules/.env", "A=1\n");
    put(root / ".git/.env", "A=1\n");
    put(root / "build/.env", "A=1\n");
    std::vector<std::string> found = displayPaths(scan(root));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{(root / "Node_Modules/.env").string(), (root / "a/b/c/.env").string()}));
    EXPECT_EQ(scan(root, 2).size(), 1U); // only Node_Modules/.env
    // The tree has no env file directly in the root, so this shows only that depth 0 enters no
    // subfolder.
    EXPECT_EQ(scan(root, 0).size(), 0U);
}

TEST_F(ExposedEnvScannerTest, SymbolicLinksAreNeitherReportedNorFollowed)
{
    const std::filesystem::path root = makeFolder("ws");
    const std::filesystem::path outside = makeFolder("outside");
    put(outside / ".env", "SECRET_TOKEN=abc\n");
    put(outside / "deep/.env", "SECRET_TOKEN=abc\n");
    // One link points to a file and the other to a folder, because reporting a linked file and
    // descending into a linked folder are separate decisions. Both targets lie outside the root.
    std::filesystem::create_symlink(outside / ".env", root / ".env");
    std::filesystem::create_symlink(outside / "deep", root / "linked");
    EXPECT_TRUE(scan(root).empty());
}

TEST_F(ExposedEnvScannerTest, StopsAtTheFindingsLimit)
{
    const std::filesystem::path root = makeFolder("ws");
    // 45 folders with one finding each exceed the limit of 40, so the count comes from the limit
    // and not from the tree.
    for (int i = 0; i < 45; ++i) {
        put(root / ("p" + std::to_string(i)) / ".env", "A=1\n");
    }
    EXPECT_EQ(scan(root).size(), 40U);
    EXPECT_EQ(scan(root, 3, 5).size(), 5U);
}

TEST_F(ExposedEnvScannerTest, SecretNamesAreCutAtSixAndOrderTheFindings)
{
    const std::filesystem::path root = makeFolder("ws");
    put(root / "a/.env", "PORT=1\n");
    // API_KEY has an empty value: it counts towards the three keys but is not named as a secret,
    // which leaves TOKEN alone.
    put(root / "b/.env", "API_KEY=\nPORT=2\nTOKEN=t\n");
    std::string many;
    for (int i = 1; i <= 9; ++i) {
        many += "SECRET_" + std::to_string(i) + "=v\n";
    }
    put(root / "c/.env", many);
    put(root / "d/.env", "NAME=x\n");

    // Files with more secrets come first: c with its nine, then b with one, then a and d with
    // none. The key count of c stays 9 although its name list stops at six.
    const std::vector<ExposedEnvFileFinding> findings = scan(root);
    ASSERT_EQ(findings.size(), 4U);
    EXPECT_EQ(findings[0].displayPath, (root / "c/.env").string());
    EXPECT_EQ(findings[0].keyCount, 9);
    EXPECT_EQ(findings[0].secretKeyNames,
              (std::vector<std::string>{"SECRET_1", "SECRET_2", "SECRET_3", "SECRET_4", "SECRET_5", "SECRET_6"}));
    EXPECT_EQ(findings[1].displayPath, (root / "b/.env").string());
    EXPECT_EQ(findings[1].keyCount, 3);
    EXPECT_EQ(findings[1].secretKeyNames, std::vector<std::string>{"TOKEN"});
    // Equal weights keep the walk's order.
    EXPECT_EQ(findings[2].displayPath, (root / "a/.env").string());
    EXPECT_EQ(findings[3].displayPath, (root / "d/.env").string());
}

TEST_F(ExposedEnvScannerTest, FileUnderTwoRootsIsReportedOnce)
{
    // The second root lies inside the first, so the walk can reach this file from both.
    put(home() / "Code/app/.env", "A=1\n");
    const std::vector<ExposedEnvFileFinding> findings = scanWorkspaceForExposedEnvFiles(
        std::vector<std::filesystem::path>{home() / "Code", home() / "Code/app"}, 3, 40);
    EXPECT_EQ(displayPaths(findings), std::vector<std::string>{"~/Code/app/.env"});
}

TEST_F(ExposedEnvScannerTest, OnlyAWholeHomeFolderIsShortened)
{
    // The sibling's path begins with the home path as text but is another folder. A plain prefix
    // test would turn it into "~2/.env".
    const std::filesystem::path sibling = home().string() + "2";
    put(sibling / ".env", "A=1\n");
    EXPECT_EQ(displayPaths(scan(sibling)), std::vector<std::string>{(sibling / ".env").string()});
    // The folder lies beside the home and not in it, so the test removes it itself. EXPECT above,
    // unlike ASSERT, lets a failed comparison still reach this line.
    std::filesystem::remove_all(sibling);
}

} // namespace
