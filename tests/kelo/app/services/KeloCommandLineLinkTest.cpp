#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "VornTestEnvironment.h"
#include "kelo/app/services/KeloCommandLineLink.h"

namespace {

namespace fs = std::filesystem;
using Status = KeloCommandLineLink::Status;

class KeloCommandLineLinkTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        const fs::path bundle = makeFolder("bundle");
        tool = bundle / "vornkelo-cli";
        VornTestFiles::writeText(tool, "#!/bin/sh\necho tool\n");
        ::chmod(tool.c_str(), 0755);
        link = KeloCommandLineLink::linkPathIn(home());
    }

    // The first candidate does not exist, so each successful install also shows that the search
    // moves on to the next one.
    [[nodiscard]] KeloCommandLineLink makeLink() const
    {
        return KeloCommandLineLink(link, {root() / "nowhere" / "vornkelo-cli", tool});
    }

    fs::path tool;
    fs::path link;
};

TEST_F(KeloCommandLineLinkTest, NothingThereGetsTheLinkAndItsFolder)
{
    const auto cli = makeLink();
    EXPECT_FALSE(cli.isInstalled());
    EXPECT_EQ(cli.bundledTool(), tool);
    EXPECT_EQ(cli.installOrRepair().status, Status::linked);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), tool);
    EXPECT_TRUE(cli.isInstalled());
    EXPECT_EQ(link, home() / ".local/bin/vornkelo");
    // Run again: our own working link is simply renewed.
    EXPECT_EQ(cli.installOrRepair().status, Status::linked);
    EXPECT_EQ(fs::read_symlink(link), tool);
}

TEST_F(KeloCommandLineLinkTest, OurDanglingLinkIsRepaired)
{
    fs::create_directories(link.parent_path());
    // The target is gone but still ends in vornkelo-cli. The link to my-vornkelo-wrapper in the
    // next test dangles as well and is kept, so being broken is not by itself a reason to replace
    // a link.
    fs::create_symlink(root() / "moved-away" / "vornkelo-cli", link);
    const auto cli = makeLink();
    EXPECT_FALSE(cli.isInstalled());
    EXPECT_EQ(cli.installOrRepair().status, Status::linked);
    EXPECT_EQ(fs::read_symlink(link), tool);
    EXPECT_TRUE(cli.isInstalled());
    // No staged link is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(link.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(KeloCommandLineLinkTest, TheUsersOwnThingsStay)
{
    const auto cli = makeLink();
    fs::create_directories(link.parent_path());

    VornTestFiles::writeText(link, "#!/bin/sh\necho mine\n");
    ::chmod(link.c_str(), 0755);
    EXPECT_TRUE(cli.isInstalled()); // a working program is there
    EXPECT_EQ(cli.installOrRepair().status, Status::occupiedByFile);
    EXPECT_EQ(VornTestFiles::readText(link), "#!/bin/sh\necho mine\n");
    EXPECT_FALSE(fs::is_symlink(link));
    // Each case clears the path for the next one.
    fs::remove(link);

    // The subfolder makes the folder non-empty, and its survival shows that the contents were not
    // touched either.
    fs::create_directories(link / "inside");
    EXPECT_FALSE(cli.isInstalled());
    EXPECT_EQ(cli.installOrRepair().status, Status::occupiedByFolder);
    EXPECT_TRUE(fs::is_directory(link / "inside"));
    fs::remove_all(link);

    const fs::path other = makeFolder("elsewhere") / "my-vornkelo-wrapper";
    // Only the folder of this target exists, not the wrapper itself; the link must stay even
    // though it leads nowhere.
    fs::create_symlink(other, link);
    EXPECT_EQ(cli.installOrRepair().status, Status::occupiedByOtherLink);
    EXPECT_EQ(fs::read_symlink(link), other);

    for (const Status status : {Status::occupiedByFile, Status::occupiedByFolder, Status::occupiedByOtherLink}) {
        EXPECT_NE(KeloCommandLineLink::message({status, {}}, VornLanguage::en).find("left as it is"),
                  std::string::npos);
    }
}

TEST_F(KeloCommandLineLinkTest, NoToolNoLink)
{
    fs::permissions(tool, fs::perms::owner_read | fs::perms::owner_write); // not executable: not a candidate
    const auto cli = makeLink();
    EXPECT_FALSE(cli.bundledTool());
    const auto outcome = cli.installOrRepair();
    EXPECT_EQ(outcome.status, Status::toolNotFound);
    // The tool is looked for before anything is created, so a failed search leaves no empty bin
    // folder behind.
    EXPECT_FALSE(fs::exists(link.parent_path()));
    EXPECT_EQ(KeloCommandLineLink::message(outcome, VornLanguage::en),
              "Bundled vornkelo CLI binary not found. Run build-local first.");
}

TEST_F(KeloCommandLineLinkTest, AFolderThatCannotHoldTheLinkIsReported)
{
    fs::create_directories(link.parent_path().parent_path());
    // A regular file in the folder's place blocks the install whatever rights the user has; a
    // read-only folder would not stop root.
    VornTestFiles::writeText(link.parent_path(), "a file where the bin folder goes");
    const auto outcome = makeLink().installOrRepair();
    EXPECT_EQ(outcome.status, Status::failed);
    EXPECT_FALSE(KeloCommandLineLink::message(outcome, VornLanguage::en).empty());
}

} // namespace
