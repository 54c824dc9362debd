#include "vornkit/files/VornPrivateFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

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

namespace {

[[nodiscard]] std::vector<std::string> temporariesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (VornPrivateFile::isTemporaryFileName(name)) {
            names.push_back(name);
        }
    }
    return names;
}

[[nodiscard]] std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST_F(VornPrivateFileTest, TemporariesOfKilledWritersAreRemovedByTheNextWrite)
{
    const fs::path folder = makeFolder("out");
    const fs::path target = folder / "vault.bin";
    VornPrivateFile::atomicWrite(target, std::string_view("old"));
    // Names of the same shape that are not ours stay.
    const std::vector<std::string> foreign = {".notes.tmp", "vault.bin.0123456789abcdef.tmp",
                                              ".vault.bin.0123456789ABCDEF.tmp", ".vault.bin.0123456789abcde.tmp"};
    for (const std::string& name : foreign) {
        VornTestFiles::writeText(folder / name, "keep");
    }
    for (int child = 0; child < 3; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Killed between staging and renaming: no destructor or clean-up runs.
            VornPrivateFile::StagedFile staged(child == 2 ? folder / "other.bin" : target, bytesOf("killed"), 0600,
                                               VornPrivateFile::FolderOwner::program);
            ::raise(SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // Each staging already takes the leftovers of the writers killed before it.
    ASSERT_EQ(temporariesIn(folder).size(), 1u);

    VornPrivateFile::atomicWrite(target, std::string_view("new"), 0600, VornPrivateFile::FolderOwner::program);

    EXPECT_TRUE(temporariesIn(folder).empty());
    EXPECT_EQ(VornTestFiles::readText(target), "new");
    for (const std::string& name : foreign) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    }
}

TEST_F(VornPrivateFileTest, AWriteIntoAFolderTheUserChoseTouchesNothingButItsTarget)
{
    // Files of the temporary shape that another program (or a writer killed long ago) left in the user's folder,
    // one of them named after the very target.
    const fs::path folder = makeFolder("Documents");
    const fs::path target = folder / "export.csv";
    const std::vector<std::string> planted = {".export.csv.0123456789abcdef.tmp", ".thesis.odt.fedcba9876543210.tmp"};
    for (const std::string& name : planted) {
        VornTestFiles::writeText(folder / name, "the user's");
    }
    for (const VornPrivateFile::FolderOwner owner :
         {VornPrivateFile::FolderOwner::user, VornPrivateFile::FolderOwner::program}) {
        SCOPED_TRACE(owner == VornPrivateFile::FolderOwner::user ? "user" : "program");
        const bool ownedByProgram = owner == VornPrivateFile::FolderOwner::program;
        VornPrivateFile::atomicWrite(target, std::string_view("a,b\n"), 0600, owner);
        EXPECT_EQ(VornTestFiles::readText(target), "a,b\n");
        EXPECT_EQ(VornTestFiles::modeOf(target), 0600u);
        for (const std::string& name : planted) {
            EXPECT_EQ(fs::exists(folder / name), !ownedByProgram) << name;
        }
        // Whatever the folder, the write's own temporary never stays.
        EXPECT_EQ(temporariesIn(folder).size(), ownedByProgram ? 0u : planted.size());
    }
}

TEST_F(VornPrivateFileTest, ALiveWritersTemporaryIsNeverTaken)
{
    const fs::path folder = makeFolder("out");
    const fs::path target = folder / "vault.bin";
    int staged[2];
    int proceed[2];
    ASSERT_EQ(::pipe(staged), 0);
    ASSERT_EQ(::pipe(proceed), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 1;
        try {
            VornPrivateFile::StagedFile file(target, bytesOf("from the other writer"));
            char byte = 's';
            if (::write(staged[1], &byte, 1) == 1 && ::read(proceed[0], &byte, 1) == 1) {
                file.commit();
                code = 0;
            }
        } catch (...) {
        }
        ::_exit(code);
    }
    char byte = 0;
    ASSERT_EQ(::read(staged[0], &byte, 1), 1);
    ASSERT_EQ(temporariesIn(folder).size(), 1u);

    VornPrivateFile::atomicWrite(folder / "settings.json", std::string_view("{}"), 0600,
                                 VornPrivateFile::FolderOwner::program);
    EXPECT_EQ(temporariesIn(folder).size(), 1u);

    ASSERT_EQ(::write(proceed[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(VornTestFiles::readText(target), "from the other writer");
    for (const int fd : {staged[0], staged[1], proceed[0], proceed[1]}) {
        ::close(fd);
    }
}

TEST_F(VornPrivateFileTest, AFolderThatCannotBeSyncedAfterTheRenameIsAWarningNotAFailure)
{
    const fs::path folder = makeFolder("out");
    const fs::path target = folder / "vault.bin";
    std::vector<std::string> warnings;
    VornPrivateFile::setWarningHandler([&](const std::string& message) { warnings.push_back(message); });
    VornPrivateFile::detail::setFolderSyncForTesting([](int) {
        errno = EIO;
        return -1;
    });

    EXPECT_NO_THROW(VornPrivateFile::atomicWrite(target, std::string_view("new")));

    VornPrivateFile::detail::setFolderSyncForTesting(nullptr);
    VornPrivateFile::setWarningHandler({});
    EXPECT_EQ(VornTestFiles::readText(target), "new");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(target.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("sync folder"), std::string::npos) << warnings[0];
}
