/*
 * Checks writing, reading, copying and cleaning up files on a real file system, with processes
 * that die or stop and with system calls that fail. A write stages its content in a hidden
 * temporary beside the target, renames it into place and then syncs the folder; the tests make it
 * fail at these steps and look at what is left. Locks on the folder keep writers and clean-ups of
 * several processes apart. Test hooks replace write, rename, folder sync and the waiting pause;
 * they stay set until cleared, so each test that sets one clears it again.
 */
#include "vornkit/files/VornPrivateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <span>
#include <thread>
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

TEST_F(VornPrivateFileTest, ATargetWithTheLongestNameIsWrittenAndItsTemporariesFound)
{
    const fs::path folder = makeFolder("out");
    // 251 letters and .bin make 255 bytes, the longest file name Linux file systems commonly
    // allow, so the dots, digits and ending of a temporary cannot simply be added to it.
    const std::string name = std::string(251, 'a') + ".bin";
    VornPrivateFile::atomicWrite(folder / name, std::string_view("first"));
    EXPECT_EQ(VornTestFiles::readText(folder / name), "first");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A killed writer's temporary carries as much of the name as fits, and is found by it.
    const std::string staged = "." + name.substr(0, 233) + ".0123456789abcdef.tmp";
    // The dot, 233 characters of the name and the 21 of the ending make 255 again. The clean-up
    // has to cut the target's name at the same place to recognise this file.
    ASSERT_EQ(staged.size(), 255u);
    VornTestFiles::writeText(folder / staged, "staged");
    VornPrivateFile::removeTemporariesOf(folder, std::vector<std::string>{name});
    EXPECT_FALSE(fs::exists(folder / staged));
    EXPECT_EQ(VornTestFiles::readText(folder / name), "first");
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
    // 0750 is the mode set above; tightening it to 0700 would shut out the group the owner let in.
    EXPECT_EQ(VornTestFiles::modeOf(chosen), 0750u);
}

TEST_F(VornPrivateFileTest, ReadRefusesNonRegularFilesAndBoundsSize)
{
    const fs::path file = root() / "ten.bin";
    VornTestFiles::writeText(file, "0123456789");
    EXPECT_EQ(VornPrivateFile::readRegularFile(file, 10)->size(), 10u);
    // Too much content is an empty result and not an exception, so a caller can tell a size
    // refusal from a failed read. The limit itself is allowed: 10 bytes pass at 10 and not at 9.
    EXPECT_FALSE(VornPrivateFile::readRegularFile(file, 9).has_value());

    // Nobody writes to this pipe, and a plain open for reading would wait for a writer forever;
    // the read has to refuse it without hanging. /dev/zero has no end, so the kind of file has to
    // be checked and not the size alone.
    const fs::path fifo = root() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW((void)VornPrivateFile::readRegularFile(fifo, 10), VornPrivateFile::FileError);
    EXPECT_THROW((void)VornPrivateFile::readRegularFile("/dev/zero", 10), VornPrivateFile::FileError);
    EXPECT_THROW((void)VornPrivateFile::readRegularFile(root(), 10), VornPrivateFile::FileError);
}

TEST_F(VornPrivateFileTest, AReadThatRefusesLinksRefusesEveryLinkWhileTheDefaultFollowsThem)
{
    const fs::path file = root() / "real.bin";
    VornTestFiles::writeText(file, "abc");
    const fs::path link = root() / "link.bin";
    fs::create_symlink(file, link);
    EXPECT_EQ(VornPrivateFile::readRegularFile(link, 10)->size(), 3u);
    EXPECT_EQ(VornPrivateFile::readRegularFile(file, 10, VornPrivateFile::Links::refuse)->size(), 3u);
    EXPECT_THROW((void)VornPrivateFile::readRegularFile(link, 10, VornPrivateFile::Links::refuse),
                 VornPrivateFile::FileError);
    fs::create_symlink(root() / "nowhere", root() / "dangling");
    EXPECT_THROW((void)VornPrivateFile::readRegularFile(root() / "dangling", 10, VornPrivateFile::Links::refuse),
                 VornPrivateFile::FileError);
}

namespace {

// Goes by the shape of the name alone, so files that a test plants under such a name are counted
// along with real temporaries.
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

// The span points into the text and copies nothing, so the text has to outlive it; the string
// literals passed here do.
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
    // Each of these misses the shape by one thing: no part of 16 digits, no leading dot, capital
    // digits, or 15 digits instead of 16.
    for (const std::string& name : foreign) {
        VornTestFiles::writeText(folder / name, "keep");
    }
    // The children run one after another. The first two stage for vault.bin and the third for
    // other.bin; each staging clears what the one before it left, so a single leftover of
    // other.bin remains after the loop.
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
        // Waiting for the child first makes sure that it is dead, and its locks are gone, before
        // the next one looks for leftovers.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // Each staging already takes the leftovers of the writers killed before it.
    ASSERT_EQ(temporariesIn(folder).size(), 1u);

    // The leftover belongs to other.bin and this write to vault.bin: in a folder the program owns,
    // a dead writer's temporary goes even when it was staged for another target.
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
    // The order matters: the user's run has to leave the planted files in place for the program's
    // run to remove. Nobody holds them, so to a clean-up they look like leftovers of dead writers.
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
    // The child reports over one pipe that its temporary exists and waits on the other for leave
    // to commit, so the other write runs while this writer is alive and its file is staged.
    int staged[2];
    int proceed[2];
    ASSERT_EQ(::pipe(staged), 0);
    ASSERT_EQ(::pipe(proceed), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 1;
        // No exception may leave this block, or the child would go on running the parent's tests.
        // _exit ends it without the exit handlers of the test program.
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

    // Another target, but the same folder with program ownership, so this write does look for
    // leftovers. It has to leave the child's temporary, which a live process still holds.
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
    // By the time the folder is synced the rename is done and the new content is in place, so an
    // error would tell the caller wrongly that the write had failed.
    VornPrivateFile::detail::setFolderSyncForTesting([](int) {
        errno = EIO;
        return -1;
    });

    EXPECT_NO_THROW(VornPrivateFile::atomicWrite(target, std::string_view("new")));

    // Cleared before the checks: the handler refers to the local list, and a failed ASSERT below
    // would leave the test with both still set.
    VornPrivateFile::detail::setFolderSyncForTesting(nullptr);
    VornPrivateFile::setWarningHandler({});
    EXPECT_EQ(VornTestFiles::readText(target), "new");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(target.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("sync folder"), std::string::npos) << warnings[0];
}

namespace {

// What the stand-in for write(2) does with each call it is given.
enum class DiskBehaviour { interruptedFirst, oneByteAtATime, fullAfterEightBytes };
DiskBehaviour s_diskBehaviour = DiskBehaviour::interruptedFirst;
std::size_t s_diskCalls = 0;
std::size_t s_diskBytes = 0;

// Stands in for write in the tests: it shortens or refuses a call as the behaviour asks and hands
// the rest to the real write, so the file holds the bytes that were reported as written.
ssize_t fakeDiskWrite(int fd, const void* data, std::size_t size)
{
    ++s_diskCalls;
    switch (s_diskBehaviour) {
    case DiskBehaviour::interruptedFirst:
        if (s_diskCalls == 1) {
            errno = EINTR;
            return -1;
        }
        break;
    case DiskBehaviour::oneByteAtATime:
        size = std::min<std::size_t>(size, 1);
        break;
    case DiskBehaviour::fullAfterEightBytes:
        if (s_diskBytes >= 8) {
            errno = ENOSPC;
            return -1;
        }
        // Cannot underflow, since 8 bytes or more returned above. With 3 bytes written and 9
        // offered, 5 go through; the caller sees a short write first and ENOSPC on its next call.
        size = std::min<std::size_t>(size, 8 - s_diskBytes);
        break;
    }
    const ssize_t written = ::write(fd, data, size);
    if (written > 0) {
        s_diskBytes += static_cast<std::size_t>(written);
    }
    return written;
}

// Writes "abc", nothing, then "defghijkl" as three pieces.
void writeThreePieces(const VornPrivateFile::ByteSink& sink)
{
    sink(bytesOf("abc"));
    sink(bytesOf(""));
    sink(bytesOf("defghijkl"));
}

} // namespace

TEST_F(VornPrivateFileTest, AStreamedWriteJoinsItsPiecesWhateverTheDiskDoes)
{
    const fs::path folder = makeFolder("out");
    const fs::path target = folder / "vault.bin";
    VornPrivateFile::atomicWrite(target, std::string_view("old"));
    const struct {
        DiskBehaviour behaviour;
        bool fits;
    } cases[] = {{DiskBehaviour::interruptedFirst, true},
                 {DiskBehaviour::oneByteAtATime, true},
                 {DiskBehaviour::fullAfterEightBytes, false}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(static_cast<int>(entry.behaviour));
        VornPrivateFile::atomicWrite(target, std::string_view("old"));
        s_diskBehaviour = entry.behaviour;
        s_diskCalls = 0;
        s_diskBytes = 0;
        // The hook goes in after the old content is written, so those bytes are not counted
        // against the eight.
        VornPrivateFile::detail::setFileWriteForTesting(fakeDiskWrite);
        try {
            VornPrivateFile::atomicWrite(target, VornPrivateFile::ContentWriter(writeThreePieces));
            EXPECT_TRUE(entry.fits);
        } catch (const VornPrivateFile::FileError& error) {
            EXPECT_FALSE(entry.fits) << error.what();
            EXPECT_EQ(error.errnoValue(), ENOSPC);
        }
        VornPrivateFile::detail::setFileWriteForTesting(nullptr);
        EXPECT_EQ(VornTestFiles::readText(target), entry.fits ? "abcdefghijkl" : "old");
        EXPECT_EQ(VornTestFiles::modeOf(target), 0600u);
        EXPECT_TRUE(temporariesIn(folder).empty());
    }
}

TEST_F(VornPrivateFileTest, AWriterThatThrowsMidwayLeavesTheOldFileAndNoTemporary)
{
    const fs::path folder = makeFolder("out");
    const fs::path target = folder / "vault.bin";
    VornPrivateFile::atomicWrite(target, std::string_view("old"));
    // The writer's own exception comes out with its type kept, not wrapped in a FileError, so a
    // caller can tell a failing producer from a failing disk.
    EXPECT_THROW(VornPrivateFile::atomicWrite(target,
                                              [](const VornPrivateFile::ByteSink& sink) {
                                                  sink(bytesOf("new part"));
                                                  throw std::runtime_error("producer failed");
                                              }),
                 std::runtime_error);
    EXPECT_EQ(VornTestFiles::readText(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(VornPrivateFileTest, CopyingARegularFileGoesInPiecesWithinItsBound)
{
    const fs::path folder = makeFolder("out");
    const fs::path source = root() / "source.bin";
    // Longer than one read, and not a multiple of it.
    std::string content(200'001, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // The pattern repeats after 251 bytes, which does not fit evenly into block sizes that are
        // powers of two, so a block copied twice, left out or put in the wrong place changes the
        // result.
        content[i] = static_cast<char>(i * 31 % 251);
    }
    VornTestFiles::writeText(source, content);
    const fs::path copy = folder / "copy.bin";
    EXPECT_TRUE(VornPrivateFile::copyRegularFile(source, copy, content.size()));
    EXPECT_EQ(VornTestFiles::readText(copy), content);
    EXPECT_EQ(VornTestFiles::modeOf(copy), 0600u);

    const fs::path refused = folder / "refused.bin";
    // One byte under the size is refused with false, much as a read gives an empty result; a pipe
    // or a folder throws. In neither case is a target made.
    EXPECT_FALSE(VornPrivateFile::copyRegularFile(source, refused, content.size() - 1));
    const fs::path fifo = root() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW((void)VornPrivateFile::copyRegularFile(fifo, refused, 10), VornPrivateFile::FileError);
    EXPECT_THROW((void)VornPrivateFile::copyRegularFile(root(), refused, 10), VornPrivateFile::FileError);
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_TRUE(temporariesIn(folder).empty());
}

// The temporaries staged for the named targets go, in a folder the user chose too; every other name, a link
// (and what it points to) and a folder stay.
TEST_F(VornPrivateFileTest, TemporariesOfTheNamedTargetsAloneAreRemoved)
{
    const fs::path folder = makeFolder("chosen");
    const fs::path outside = root() / "outside.bin";
    VornTestFiles::writeText(outside, "theirs");
    // A temporary's name is a dot, the target's name, a dot, 16 lower-case hex digits and .tmp.
    // The second target starts with a dot itself, which gives its temporary two.
    const std::vector<std::string> ours = {".vault.bin.0123456789abcdef.tmp", "..vault.bin.pending.fedcba9876543210.tmp"};
    const std::vector<std::string> kept = {".other.bin.0123456789abcdef.tmp", ".vault.bin.0123456789ABCDEF.tmp",
                                           "vault.bin", ".vault.bin.pending"};
    for (const std::string& name : ours) {
        VornTestFiles::writeText(folder / name, "staged");
    }
    for (const std::string& name : kept) {
        VornTestFiles::writeText(folder / name, "keep");
    }
    // This link and the folder after it carry names that would match vault.bin, so what keeps them
    // is that they are not regular files.
    fs::create_symlink(outside, folder / ".vault.bin.1111111111111111.tmp");
    fs::create_directories(folder / ".vault.bin.2222222222222222.tmp" / "inside");

    const std::vector<std::string> targets = {"vault.bin", ".vault.bin.pending"};
    VornPrivateFile::removeTemporariesOf(folder, targets);

    for (const std::string& name : ours) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name))) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ(VornTestFiles::readText(folder / name), "keep") << name;
    }
    EXPECT_TRUE(fs::is_symlink(folder / ".vault.bin.1111111111111111.tmp"));
    EXPECT_EQ(VornTestFiles::readText(outside), "theirs");
    EXPECT_TRUE(fs::is_directory(folder / ".vault.bin.2222222222222222.tmp" / "inside"));
}

namespace {

int refusedRename(const char*, const char*)
{
    errno = EPERM;
    return -1;
}

ssize_t fullDiskWrite(int, const void*, std::size_t)
{
    errno = ENOSPC;
    return -1;
}

} // namespace

// The user knows the file they asked for, not the hidden temporary beside it: whichever step of a write fails, the
// error names the target.
TEST_F(VornPrivateFileTest, EveryFailureOfAWriteNamesItsTargetNotItsTemporary)
{
    const fs::path folder = makeFolder("out");
    struct Case {
        const char* name;
        fs::path target;
        std::function<void()> arrange;
        int reason;
    };
    const std::vector<Case> cases = {
        {"the folder is gone", root() / "gone" / "vault.bin", [] {}, ENOENT},
        {"the disk is full", folder / "vault.bin",
         [] { VornPrivateFile::detail::setFileWriteForTesting(fullDiskWrite); }, ENOSPC},
        {"the rename is refused", folder / "vault.bin",
         [] { VornPrivateFile::detail::setFileRenameForTesting(refusedRename); }, EPERM},
        {"a folder is in the target's place", folder / "occupied", [&] { fs::create_directories(folder / "occupied" / "x"); },
         EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        try {
            VornPrivateFile::atomicWrite(c.target, std::string_view("new"));
            ADD_FAILURE() << "written";
        } catch (const VornPrivateFile::FileError& error) {
            EXPECT_EQ(error.path(), c.target);
            EXPECT_EQ(error.errnoValue(), c.reason);
            // Temporaries end in .tmp, so finding that in a text would mean that the hidden name
            // got out.
            for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
                const std::string text = error.description(language);
                EXPECT_NE(text.find(c.target.string()), std::string::npos) << text;
                EXPECT_EQ(text.find(".tmp"), std::string::npos) << text;
            }
            EXPECT_EQ(std::string(error.what()).find(".tmp"), std::string::npos) << error.what();
        }
        // Cleared in each round, whichever was set: a write hook left in place would make the
        // rename case fail with ENOSPC instead of EPERM.
        VornPrivateFile::detail::setFileWriteForTesting(nullptr);
        VornPrivateFile::detail::setFileRenameForTesting(nullptr);
        EXPECT_TRUE(temporariesIn(folder).empty());
    }
}

// Whoever can rename an entry in any folder on the way to a file can move the folder below away and put their own
// in its place: every folder from the root down counts, through links too; a sticky folder like /tmp does not.
TEST_F(VornPrivateFileTest, AFolderOthersCanWriteAnywhereOnTheWayOpensWhatIsBelowIt)
{
    // An owner other than the one running the test. Giving a folder to another user takes root
    // rights on Linux.
    constexpr uid_t anotherUser = 54321;
    struct Level {
        const char* name;
        fs::perms mode;
        bool othersOwnIt = false;
    };
    struct Case {
        const char* name;
        std::vector<Level> chain; // from the top down; the file sits in the last one
        // Index into chain of the folder that has to be reported, or nothing if no level is open.
        std::optional<std::size_t> openLevel;
    };
    const fs::perms privateMode = fs::perms(0700);
    // Mode 0703 lets others write though the group cannot; 01777 is open to everyone, but in a
    // sticky folder others cannot rename entries they do not own. A level owned by another user
    // counts as open even at 0755, because its owner can write there.
    const std::vector<Case> cases = {
        {"all private", {{"a", privateMode}, {"b", privateMode}}, std::nullopt},
        {"open above a private folder", {{"ww", fs::perms(0777)}, {"sub", privateMode}}, 0},
        {"open two above", {{"ww", fs::perms(0703)}, {"mid", privateMode}, {"sub", privateMode}}, 0},
        {"sticky above a private folder", {{"tmp", fs::perms(01777)}, {"sub", privateMode}}, std::nullopt},
        {"the file's own folder open", {{"a", privateMode}, {"ww", fs::perms(0777)}}, 1},
        {"another user's folder above", {{"theirs", fs::perms(0755), true}, {"sub", privateMode}}, 0},
        {"a group's folder above", {{"group", fs::perms(0770)}, {"sub", privateMode}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = makeFolder(std::string("chain-") + c.name);
        std::vector<fs::path> levels;
        for (const Level& level : c.chain) {
            folder /= level.name;
            fs::create_directories(folder);
            levels.push_back(folder);
        }
        for (std::size_t index = 0; index < c.chain.size(); ++index) {
            // Sets the exact mode, which creating the folder would not do, because the umask takes
            // bits away. The change comes before chown, since afterwards the folder may belong to
            // someone else.
            fs::permissions(levels[index], c.chain[index].mode);
            if (c.chain[index].othersOwnIt) {
                ASSERT_EQ(::chown(levels[index].c_str(), anotherUser, static_cast<gid_t>(-1)), 0);
            }
            if (c.chain[index].name == std::string("group")) {
                ASSERT_EQ(::chown(levels[index].c_str(), static_cast<uid_t>(-1), ::getgid() + 1), 0);
            }
        }
        const fs::path file = folder / "vault.bin";
        VornTestFiles::writeText(file, "x");
        const std::optional<fs::path> expected =
            c.openLevel.has_value() ? std::optional<fs::path>(levels[*c.openLevel]) : std::nullopt;
        EXPECT_EQ(VornPrivateFile::isOpenToOtherWriters(folder), expected.has_value());
        EXPECT_EQ(VornPrivateFile::folderOpenToOtherWriters(file), expected);

        // Reached through a link kept in a private folder, the same folders count; so does the folder holding
        // the link.
        const fs::path privateLinks = makeFolder(std::string("links-") + c.name);
        fs::create_symlink(file, privateLinks / "vault.bin");
        EXPECT_EQ(VornPrivateFile::folderOpenToOtherWriters(privateLinks / "vault.bin"), expected);
        const fs::path openLinks = makeFolder(std::string("open-links-") + c.name);
        fs::permissions(openLinks, fs::perms(0777));
        // The path to the file goes through the open folder that holds this link. That folder
        // comes first on the way and has to be the one reported, even where a level of the chain
        // is open too.
        fs::create_symlink(fs::relative(folder, openLinks), openLinks / "folder");
        EXPECT_EQ(VornPrivateFile::folderOpenToOtherWriters(openLinks / "folder" / "vault.bin"), openLinks);
        EXPECT_TRUE(VornPrivateFile::isOpenToOtherWriters(openLinks / "folder"));
    }
}

// Another process stopped while it holds the folder: in the middle of a write (a shared lock) or of a clean-up
// (the exclusive one). A clean-up waits for it only up to the bound and is skipped; a write fails past the bound,
// its target as it was; whoever set the bound hears once, with the folder, that something waits.
TEST_F(VornPrivateFileTest, AWaitForAStoppedWriterInTheFolderIsBounded)
{
    const fs::path folder = makeFolder("shared");
    const fs::path target = folder / "vault.bin";
    VornPrivateFile::atomicWrite(target, std::string_view("before"));
    // A shared lock lets another write go on in the folder but stops a clean-up, which needs the
    // exclusive one; an exclusive lock stops both. So the write below succeeds in the first round
    // and fails in the second.
    for (const int operation : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(operation == LOCK_SH ? "stopped mid-write" : "stopped mid-clean-up");
        int locked[2];
        ASSERT_EQ(::pipe(locked), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child opens the folder itself, because flock belongs to the opening: a
            // descriptor taken over from the parent would share the parent's lock.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            char byte = 'l';
            // Stops itself with the lock held, after telling the parent; a stopped process keeps
            // its locks, unlike a dead one.
            if (fd >= 0 && ::flock(fd, operation) == 0 && ::write(locked[1], &byte, 1) == 1) {
                ::raise(SIGSTOP);
            }
            ::_exit(0);
        }
        char byte = 0;
        ASSERT_EQ(::read(locked[0], &byte, 1), 1);

        std::vector<fs::path> heard;
        {
            VornPrivateFile::FolderWaitScope scope(std::chrono::milliseconds(200),
                                                   [&heard](const fs::path& waitedFor) { heard.push_back(waitedFor); });
            const std::vector<std::string> names{"vault.bin"};
            // Waits out the 200 ms in both rounds and then does nothing, without marking the scope
            // as timed out.
            VornPrivateFile::removeTemporariesOf(folder, names);
            EXPECT_FALSE(scope.timedOut()) << "a skipped clean-up is no failure";
            if (operation == LOCK_EX) {
                EXPECT_THROW(VornPrivateFile::atomicWrite(target, std::string_view("after")), VornPrivateFile::FileError);
                EXPECT_TRUE(scope.timedOut());
                EXPECT_EQ(VornTestFiles::readText(target), "before");
            } else {
                VornPrivateFile::atomicWrite(target, std::string_view("after"));
                EXPECT_FALSE(scope.timedOut());
                EXPECT_EQ(VornTestFiles::readText(target), "after");
            }
        }
        EXPECT_EQ(heard, std::vector<fs::path>{folder}) << "told once";

        ::kill(pid, SIGKILL);
        int status = 0;
        // SIGKILL works on a stopped process too. Once the child is reaped its lock is gone, and
        // the write that follows has to go through without a scope.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        VornPrivateFile::atomicWrite(target, std::string_view("before"));
        EXPECT_EQ(VornTestFiles::readText(target), "before");
        ::close(locked[0]);
        ::close(locked[1]);
    }
}

namespace {

// Device and inode together identify a file whatever its name, and even after its last name is
// gone; an inode number alone is unique just within one device.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity identityOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_dev, info.st_ino};
}

// Whether a descriptor of this process still reaches the file, named or not.
bool heldOpen(const FileIdentity& file)
{
    // Linux lists a process's open descriptors here, each entry named by its number. fstat asks
    // about the open file itself, so one that has lost its name is still found.
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat info {};
        if (::fstat(std::stoi(entry.path().filename().string()), &info) == 0 && info.st_dev == file.device &&
            info.st_ino == file.inode) {
            return true;
        }
    }
    return false;
}

FileIdentity s_replaced;
// Empty until the folder sync hook has run, which keeps a sync that did not come apart from a file
// that was not held.
std::optional<bool> s_replacedHeldAtFolderSync;

int syncNotingTheReplacedFile(int fd)
{
    // Looks before the real sync, at the point where the rename is done and the old file must
    // still be open.
    s_replacedHeldAtFolderSync = heldOpen(s_replaced);
    return ::fsync(fd);
}

} // namespace

// Freeing a large file's space is slow on some file systems; done inside the rename, it would hold up the moment
// the new file is in place. The old file is let go of once the folder is synced, and never kept after the write.
TEST_F(VornPrivateFileTest, TheFileAWriteReplacesIsLetGoOfOnlyAfterTheFolderIsSynced)
{
    const fs::path folder = makeFolder("out");
    const fs::path target = folder / "vault.bin";
    // The checked write holds the folder's exclusive lock and runs callbacks around the replacing,
    // so it is tried beside the plain one; the callbacks do nothing here.
    const auto writeNew = [&] { VornPrivateFile::atomicWrite(target, std::string_view("new")); };
    const auto writeNewChecked = [&] {
        VornPrivateFile::atomicWrite(
            target, [](const VornPrivateFile::ByteSink& sink) { sink(bytesOf("new")); }, 0600,
            VornPrivateFile::FolderOwner::program, VornPrivateFile::ReplaceCheck{[] {}, [](const struct stat&) {}});
    };
    for (const auto& [name, write] : {std::pair{"a plain write", std::function<void()>(writeNew)},
                                      std::pair{"a checked write", std::function<void()>(writeNewChecked)}}) {
        SCOPED_TRACE(name);
        VornPrivateFile::atomicWrite(target, std::string_view("old"));
        s_replaced = identityOf(target);
        s_replacedHeldAtFolderSync.reset();
        VornPrivateFile::detail::setFolderSyncForTesting(syncNotingTheReplacedFile);
        write();
        VornPrivateFile::detail::setFolderSyncForTesting(nullptr);

        EXPECT_EQ(VornTestFiles::readText(target), "new");
        EXPECT_EQ(s_replacedHeldAtFolderSync, std::optional<bool>(true));
        // Open during the sync and closed after the write: a descriptor keeps the space of a file
        // without a name in use, so closing the last one frees it.
        EXPECT_FALSE(heldOpen(s_replaced));
    }

    // A refused rename keeps the old file in place and holds nothing of it either.
    VornPrivateFile::atomicWrite(target, std::string_view("old"));
    const FileIdentity old = identityOf(target);
    VornPrivateFile::detail::setFileRenameForTesting(refusedRename);
    EXPECT_THROW(writeNew(), VornPrivateFile::FileError);
    VornPrivateFile::detail::setFileRenameForTesting(nullptr);
    EXPECT_EQ(VornTestFiles::readText(target), "old");
    EXPECT_FALSE(heldOpen(old));
}

namespace {

// The pauses a writer waiting for the folder asked for; the other writer lets go at the `s_releaseAt`-th.
std::vector<std::chrono::microseconds> s_pauses;
std::size_t s_releaseAt = 0;
int s_otherWriter = -1;

// Takes the place of the pause and does not sleep, so the test runs at once and sees the lengths
// that were asked for.
void notePauseAndMaybeRelease(std::chrono::microseconds pause)
{
    s_pauses.push_back(pause);
    if (s_pauses.size() == s_releaseAt) {
        ::flock(s_otherWriter, LOCK_UN);
    }
}

} // namespace

// Another writer's clean-up or rename holds the folder for a moment: a writer that meets it tries again at once,
// not a whole poll interval later, and only a long hold stretches the pauses, up to a bound.
TEST_F(VornPrivateFileTest, AWriterThatMeetsAnotherInTheFolderTriesAgainSoonAfter)
{
    const fs::path folder = makeFolder("shared");
    const fs::path target = folder / "vault.bin";
    // A release at the first pause stands for a short hold, one at the twelfth for a hold long
    // enough to let the pauses grow.
    for (const std::size_t releaseAt : {std::size_t{1}, std::size_t{12}}) {
        SCOPED_TRACE("released at pause " + std::to_string(releaseAt));
        s_otherWriter = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(s_otherWriter, 0);
        // flock ties the lock to this opening of the folder, so it stands in the writer's way even
        // within one process.
        ASSERT_EQ(::flock(s_otherWriter, LOCK_EX), 0);
        s_pauses.clear();
        s_releaseAt = releaseAt;
        VornPrivateFile::detail::setFolderWaitPauseForTesting(notePauseAndMaybeRelease);
        VornPrivateFile::atomicWrite(target, std::string_view("written"), 0600, VornPrivateFile::FolderOwner::program);
        VornPrivateFile::detail::setFolderWaitPauseForTesting(nullptr);
        ::close(s_otherWriter);

        EXPECT_EQ(VornTestFiles::readText(target), "written");
        ASSERT_EQ(s_pauses.size(), releaseAt);
        EXPECT_LE(s_pauses.front(), std::chrono::milliseconds(1));
        EXPECT_TRUE(std::is_sorted(s_pauses.begin(), s_pauses.end()));
        EXPECT_LE(*std::max_element(s_pauses.begin(), s_pauses.end()), std::chrono::milliseconds(20));
    }
}

// A checked replace takes the folder's exclusive lock, which a writer of another process staging there (stopped,
// in a debugger) holds shared for as long as it is stopped: the wait is bounded like every other, the file stays
// as it was and nothing staged is left. An operation's waits share one bound: a clean-up that waited it out
// leaves none for the replace after it.
TEST_F(VornPrivateFileTest, ACheckedReplaceWaitsForTheFolderOnlyUpToTheBound)
{
    const fs::path folder = makeFolder("shared");
    const fs::path target = folder / "vault.bin";
    VornPrivateFile::atomicWrite(target, std::string_view("before"));
    // A plain write can go on beside a shared lock, but the checked replace has to fail in both
    // rounds, as its exclusive lock goes with neither.
    for (const int held : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(held == LOCK_SH ? "another writer staging" : "another writer cleaning up");
        const int other = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, held), 0);
        // Should the wait have no bound, the other writer lets go after a while and the replace succeeds.
        std::thread release([other] {
            // Ten times the bound, so a wait that ends by itself ends long before this, and the
            // test still finishes if it does not.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            ::flock(other, LOCK_UN);
        });
        std::vector<fs::path> heard;
        bool checked = false;
        const auto start = std::chrono::steady_clock::now();
        {
            VornPrivateFile::FolderWaitScope scope(std::chrono::milliseconds(300),
                                                   [&heard](const fs::path& waitedFor) { heard.push_back(waitedFor); });
            const std::vector<std::string> names{"vault.bin"};
            // This already uses up the 300 ms, so the replace that follows has no waiting time
            // left of its own.
            VornPrivateFile::removeTemporariesOf(folder, names);
            VornPrivateFile::ReplaceCheck check;
            check.beforeReplacing = [&checked] { checked = true; };
            try {
                VornPrivateFile::atomicWrite(
                    target, [](const VornPrivateFile::ByteSink& sink) { sink(std::span<const std::uint8_t>(
                                                                          reinterpret_cast<const std::uint8_t*>("after"), 5)); },
                    0600, VornPrivateFile::FolderOwner::user, check);
                ADD_FAILURE() << "replaced while another writer held the folder";
            } catch (const VornPrivateFile::FileError& error) {
                // The lock is what failed, so the error names the folder and not the target,
                // unlike the failures of the write itself.
                EXPECT_EQ(error.errnoValue(), EWOULDBLOCK);
                EXPECT_EQ(error.path(), folder);
            }
            EXPECT_TRUE(scope.timedOut());
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        // The thread still uses the descriptor, so it is joined before the descriptor is closed.
        // The elapsed time was taken earlier, because the join lasts until the 3 s are over.
        release.join();
        ::close(other);
        // The 2 s lie below the 3 s after which the other writer lets go, so waiting for that
        // would fail here.
        EXPECT_LT(waited, std::chrono::milliseconds(2000)) << "one bound for the whole operation";
        EXPECT_FALSE(checked);
        EXPECT_EQ(heard, std::vector<fs::path>{folder}) << "told once";
        EXPECT_EQ(VornTestFiles::readText(target), "before");
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            EXPECT_FALSE(VornPrivateFile::isTemporaryFileName(entry.path().filename().string())) << entry.path();
        }
    }
}

// What a checked replace reports as written is the file it wrote, taken from its own descriptor: another
// program that renames its own file over the target right after is not taken for it.
TEST_F(VornPrivateFileTest, ACheckedReplaceReportsTheFileItWroteNotWhatTheNameLeadsToAfterwards)
{
    const fs::path folder = makeFolder("shared");
    const fs::path target = folder / "vault.bin";
    // Static, so that the rename hook can reach it without a capture; it is set anew for this run.
    static fs::path s_theirs;
    s_theirs = folder / "theirs.bin";
    VornPrivateFile::atomicWrite(s_theirs, std::string_view("theirs"));
    struct stat written {};
    VornPrivateFile::ReplaceCheck check;
    check.afterReplacing = [&written](const struct stat& info) { written = info; };
    // Does the real rename first and then puts the other program's file over the target, before
    // the write can look at the name again. The first result goes back, so the write counts as
    // done.
    VornPrivateFile::detail::setFileRenameForTesting([](const char* from, const char* to) {
        const int result = ::rename(from, to);
        static_cast<void>(::rename(s_theirs.c_str(), to));
        return result;
    });
    VornPrivateFile::atomicWrite(
        target,
        [](const VornPrivateFile::ByteSink& sink) {
            sink(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("ours!!"), 6));
        },
        0600, VornPrivateFile::FolderOwner::user, check);
    VornPrivateFile::detail::setFileRenameForTesting(nullptr);

    struct stat now {};
    ASSERT_EQ(::stat(target.c_str(), &now), 0);
    EXPECT_EQ(VornTestFiles::readText(target), "theirs");
    // The struct started out as zeros, so an inode number shows that afterReplacing ran.
    EXPECT_NE(written.st_ino, 0U);
    EXPECT_NE(written.st_ino, now.st_ino) << "the other program's file is not ours";
    // Both contents have six bytes, so the size would not tell them apart; the inode does.
    EXPECT_EQ(written.st_size, 6);
}
