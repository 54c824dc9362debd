#include "vornkit/files/VornPrivateFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace fs = std::filesystem;

class VornPrivateFileTest : public VornTempHomeTest {};

TEST_F(VornPrivateFileTest, WritesOwnerOnlyFileAndLeavesNoTemporary)
{
    const fs::path folder = makeFolder("out");
    const fs::path target = folder / "vault.bin";
    VornPrivateFile::atomicWrite(target, std::string_view("first"));
    VornPrivateFile::atomicWrite(target, std::string_view("second"));
    EXPECT_EQ(VornTestFiles::readText(target), "second");
    EXPECT_EQ(VornTestFiles::modeOf(target), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(VornPrivateFileTest, FailedRenameLeavesTargetAndNoTemporary)
{
    // A folder in the target's place makes the final rename fail, even for root.
    const fs::path folder = makeFolder("out");
    const fs::path target = folder / "occupied";
    fs::create_directories(target / "inside");
    EXPECT_THROW(VornPrivateFile::atomicWrite(target, std::string_view("new")), VornPrivateFile::FileError);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(VornPrivateFileTest, RefusesToWriteIntoMissingFolder)
{
    EXPECT_THROW(VornPrivateFile::atomicWrite(root() / "nope" / "x", std::string_view("x")), VornPrivateFile::FileError);
    EXPECT_FALSE(fs::exists(root() / "nope"));
}

TEST_F(VornPrivateFileTest, CreatedFoldersArePrivateButExistingOnesKeepTheirMode)
{
    const fs::path mine = root() / "a" / "b";
    VornPrivateFile::ensurePrivateDirectory(mine);
    EXPECT_EQ(VornTestFiles::modeOf(mine), 0700u);
    EXPECT_EQ(VornTestFiles::modeOf(root() / "a"), 0700u);

    const fs::path chosen = makeFolder("chosen");
    fs::permissions(chosen, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    VornPrivateFile::ensurePrivateDirectory(chosen);
    EXPECT_EQ(VornTestFiles::modeOf(chosen), 0750u);
}

TEST_F(VornPrivateFileTest, ReadRefusesNonRegularFilesAndBoundsSize)
{
    const fs::path file = root() / "ten.bin";
    VornTestFiles::writeText(file, "0123456789");
    EXPECT_EQ(VornPrivateFile::readRegularFile(file, 10)->size(), 10u);
    EXPECT_FALSE(VornPrivateFile::readRegularFile(file, 9).has_value());

    const fs::path fifo = root() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW((void)VornPrivateFile::readRegularFile(fifo, 10), VornPrivateFile::FileError);
    EXPECT_THROW((void)VornPrivateFile::readRegularFile("/dev/zero", 10), VornPrivateFile::FileError);
    EXPECT_THROW((void)VornPrivateFile::readRegularFile(root(), 10), VornPrivateFile::FileError);
}
