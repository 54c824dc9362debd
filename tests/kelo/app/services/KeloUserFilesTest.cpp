/*
 * Checks reading files that a user picked and writing exports to a place they chose. Reads go
 * through a size limit and a file type check, and a refusal arrives as a typed error that the
 * fixture turns into a comparable case. Writes are judged by their content, their mode and what
 * else is in the folder afterwards, the last of these for each exporter in a table.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "VornTestEnvironment.h"
#include "kelo/app/services/KeloUserFiles.h"
#include "kelo/core/services/ImportExportEngineBitwardenExport.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornFileReadError.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

namespace fs = std::filesystem;
using ReadCase = VornFileReadError::Case;

class KeloUserFilesTest : public VornTempHomeTest {
protected:
    static ReadCase refusal(const fs::path& path, std::uint64_t maxBytes)
    {
        try {
            (void)KeloUserFiles::readText(path, maxBytes);
        } catch (const VornFileReadError& error) {
            return error.errorCase();
        }
        // Reached only when the read succeeded. The value returned is also the one expected for a
        // missing file, so without this recorded failure a successful read could pass for that
        // refusal.
        ADD_FAILURE() << path << " was read";
        return ReadCase::systemFailure;
    }
};

TEST_F(KeloUserFilesTest, OnlySmallRegularFilesAreRead)
{
    const fs::path folder = makeFolder("project");
    VornTestFiles::writeText(folder / ".env", "API_KEY=abc\n");
    EXPECT_EQ(KeloUserFiles::readText(folder / ".env", KeloUserFiles::maxDotEnvBytes), "API_KEY=abc\n");

    // The limit is inclusive: 101 bytes are read with a limit of 101 and refused with a limit of
    // 100.
    VornTestFiles::writeText(folder / "big.env", std::string(101, 'x'));
    EXPECT_EQ(KeloUserFiles::readText(folder / "big.env", 101).size(), 101U);
    EXPECT_EQ(refusal(folder / "big.env", 100), ReadCase::tooLarge);

    // A FIFO nobody writes to would block a plain read forever.
    ASSERT_EQ(::mkfifo((folder / "fifo.env").c_str(), 0600), 0);
    EXPECT_EQ(refusal(folder / "fifo.env", 1000), ReadCase::notRegularFile);
    fs::create_directory(folder / "dir.env");
    EXPECT_EQ(refusal(folder / "dir.env", 1000), ReadCase::notRegularFile);
    // A device without an end that reports no size, so a check of the size alone would let it
    // through.
    EXPECT_EQ(refusal("/dev/zero", 1000), ReadCase::notRegularFile);
    EXPECT_EQ(refusal(folder / "missing.env", 1000), ReadCase::systemFailure);
}

TEST_F(KeloUserFilesTest, ExportIsOwnerOnlyAndLeavesThePickedFolderAlone)
{
    const fs::path folder = makeFolder("shared-project");
    // The starting modes differ from the expected result on purpose: the existing file has to be
    // tightened from 0644 to 0600, while the folder has to keep its 0755.
    fs::permissions(folder, fs::perms(0755));
    const fs::path target = folder / ".env";
    VornTestFiles::writeText(target, "OLD=1\n");
    fs::permissions(target, fs::perms(0644));

    KeloUserFiles::exportPrivate(target, std::string_view("API_KEY=abc\n"));
    EXPECT_EQ(VornTestFiles::readText(target), "API_KEY=abc\n");
    EXPECT_EQ(VornTestFiles::modeOf(target), 0600U);
    EXPECT_EQ(VornTestFiles::modeOf(folder), 0755U);
    // One entry means that the old file was replaced and no temporary file stayed beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A missing parent folder has to be reported as an error.
    EXPECT_THROW(KeloUserFiles::exportPrivate(folder / "no-such-folder" / ".env", std::string_view("A=1\n")),
                 VornPrivateFile::FileError);
}

TEST_F(KeloUserFilesTest, EveryExportLeavesOtherFilesOfThePickedFolderAlone)
{
    // Hidden files of the temporary shape that are not this write's: one named after the target itself.
    const std::vector<std::string> planted = {".export.0123456789abcdef.tmp", ".notes.txt.fedcba9876543210.tmp"};
    const std::vector<std::uint8_t> bytes = {'x', 'y'};
    // Wraps each exporter in the same signature, so that one loop can put them all through the
    // same checks.
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> exports = {
        {"csv", [](const fs::path& target) { ImportExportEngine::exportCSVFile({}, target); }},
        {"bitwarden", [](const fs::path& target) { ImportExportEngine::exportBitwardenJSONFile({}, target); }},
        {".env and vault backup", [](const fs::path& target) { KeloUserFiles::exportPrivate(target, "A=1\n"); }},
        {"attachment", [&](const fs::path& target) { VaultStore::atomicWritePrivate(bytes, target); }},
    };
    for (std::size_t index = 0; index < exports.size(); ++index) {
        const auto& [name, write] = exports[index];
        SCOPED_TRACE(name);
        // A folder for each exporter keeps the entry count below free of files from the one
        // before.
        const fs::path folder = makeFolder("picked-" + std::to_string(index));
        for (const std::string& file : planted) {
            VornTestFiles::writeText(folder / file, "the user's");
        }
        // The target's name makes the first planted file look like a leftover of this very write,
        // so a clean-up that goes by name pattern would delete it.
        write(folder / "export");
        EXPECT_TRUE(fs::is_regular_file(folder / "export"));
        for (const std::string& file : planted) {
            EXPECT_EQ(VornTestFiles::readText(folder / file), "the user's") << file;
        }
        // Two planted files and the export make three; a temporary file left behind would make it
        // four.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    }
}

} // namespace
