/*
 * Runs the 1Password archive import against archives made by the real zip program and by Python's
 * zipfile, and has them read by the real unzip except where a test names another program. The
 * fixture points TMPDIR at a folder of its own before a test starts, so that TearDown can check
 * that no extraction folder survives, whether the import succeeded or failed. Tests build an
 * archive, then either compare the imported items or catch the error and check its case and text.
 * Tests of size limits also read outputBytesOfLastRead, which describes the latest read only and
 * so has to be checked before the next import.
 */
#include "SystemSources.h"
#include "kelo/core/services/OnePasswordArchive.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/logging/VornAppLogger.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

using namespace ImportTestSupport;

constexpr std::string_view zipProgram = "/usr/bin/zip";

// Items compared without their random ids.
std::vector<VaultItem> withoutIds(std::vector<VaultItem> items)
{
    // Both the items and their custom fields carry ids, so both are reset to the same default
    // value. Everything else still takes part in the comparison.
    for (VaultItem& item : items) {
        item.id = VornUUID();
        for (CustomSecretField& field : item.customFields) {
            field.id = VornUUID();
        }
    }
    return items;
}

// The title is pasted into the JSON as it is, so it must not hold a double quote or a backslash.
// Where the document goes into a Python script, it must not hold a single quote either.
std::string flatDocument(const std::string& title)
{
    return R"({"items": [{"overview": {"title": ")" + title + R"("}}]})";
}

class OnePassword1PUXTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        // The extraction's private folders land here, where the test can see that none is left behind.
        m_temporaryFolder = makeFolder("tmp");
        // The value is copied into a string because setenv may invalidate the pointer that getenv
        // returned. An unset variable leaves the optional empty, which keeps it apart from one set
        // to an empty text.
        if (const char* saved = std::getenv("TMPDIR")) {
            m_savedTMPDIR = saved;
        }
        ::setenv("TMPDIR", m_temporaryFolder.c_str(), 1);
    }

    void TearDown() override
    {
        // This runs after each test of the fixture, so a test that puts folders of its own in here
        // has to remove them before it ends. The variable is put back afterwards because it
        // belongs to the whole process and would otherwise leak into later tests.
        EXPECT_TRUE(std::filesystem::is_empty(m_temporaryFolder)) << "an extraction folder was left behind";
        if (m_savedTMPDIR) {
            ::setenv("TMPDIR", m_savedTMPDIR->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        VornTempHomeTest::TearDown();
    }

    // A zip archive made by the real zip program from the given members (name -> content).
    [[nodiscard]] std::filesystem::path makeArchive(const std::filesystem::path& archive,
                                                    const std::vector<std::pair<std::string, std::string>>& members)
    {
        // The counter gives each staging folder its own name, so one test can build several
        // archives. makeEncryptedArchive draws on the same counter.
        const std::filesystem::path staging = makeFolder("staging-" + std::to_string(m_archives++));
        // zip adds ".zip" to a name without an extension, so it writes a fixed name that is moved afterwards.
        const std::filesystem::path made = staging / "made.zip";
        std::vector<std::string> arguments = {"-q", "-X", made.string()};
        for (const auto& [name, content] : members) {
            // A member such as files/ab12cd/manual.pdf needs its parent folders on disk before its
            // file can be written.
            std::filesystem::create_directories((staging / name).parent_path());
            VornTestFiles::writeText(staging / name, content);
            arguments.push_back(name);
        }
        VornProcessRequest request;
        request.executable = zipProgram;
        request.arguments = std::move(arguments);
        // The members are passed as relative names and zip runs inside the staging folder, so the
        // archive stores export.data and not a full path ending in it.
        request.workingDirectory = staging;
        const VornProcessResult result = VornProcessRunner::run(request);
        EXPECT_EQ(result.exitCode, 0) << result.stderrString();
        // The folder that is to hold the archive must exist already. If zip made nothing, the
        // failed check above is recorded but does not stop the function, and the rename then
        // throws.
        std::filesystem::rename(made, archive);
        std::filesystem::remove_all(staging);
        return archive;
    }

    // The same, its members encrypted with `password` (zip -P).
    [[nodiscard]] std::filesystem::path makeEncryptedArchive(const std::filesystem::path& archive,
                                                             const std::string& password)
    {
        const std::filesystem::path staging = makeFolder("encrypted-" + std::to_string(m_archives++));
        VornTestFiles::writeText(staging / "export.data", flatDocument("Sealed"));
        VornProcessRequest request;
        request.executable = zipProgram;
        request.arguments = {"-q", "-X", "-P", password, (staging / "made.zip").string(), "export.data"};
        request.workingDirectory = staging;
        const VornProcessResult result = VornProcessRunner::run(request);
        EXPECT_EQ(result.exitCode, 0) << result.stderrString();
        std::filesystem::rename(staging / "made.zip", archive);
        std::filesystem::remove_all(staging);
        return archive;
    }

    // Besides the data, the archive gets an attributes member and an attachment, so that imports
    // are tested with members around export.data that must not end up as items.
    [[nodiscard]] std::filesystem::path makeExportArchive(const std::filesystem::path& archive,
                                                          const std::string& exportData)
    {
        return makeArchive(archive, {{"export.attributes", R"({"version": 3, "description": "1Password Unencrypted Export", "createdAt": 1710000000})"},
                                     {"export.data", exportData},
                                     {"files/ab12cd/manual.pdf", "%PDF-1.4 attachment that is not imported"}});
    }

    [[nodiscard]] std::vector<VaultItem> import(const std::filesystem::path& file) const
    {
        return ImportExportEngine::importOnePassword1PUX(file, m_clock, systemRandom());
    }

    // Only the exception matters here, so the items are dropped. Callers assert that an error came
    // back before they look into it.
    [[nodiscard]] std::optional<ExternalVaultImportError> extractionError(const std::filesystem::path& file) const
    {
        return thrown<ExternalVaultImportError>([&] { (void)import(file); });
    }

    // A clock set to a fixed time, so that two imports of the same data can be compared as equal.
    ManualClock m_clock{importTime};
    std::filesystem::path m_temporaryFolder;
    std::optional<std::string> m_savedTMPDIR;
    int m_archives = 0;
};

TEST_F(OnePassword1PUXTest, ImportsAnArchiveBuiltByZip)
{
    const std::string exportData = fixtureText("onepassword-export.data");
    const std::filesystem::path archive = makeExportArchive(root() / "1PasswordExport-ADA.1pux", exportData);

    const std::vector<VaultItem> items = import(archive);

    EXPECT_EQ(items.size(), 7U);
    // The same data is imported once through the archive and once directly as JSON, and both must
    // agree. Each import draws new random ids, which is why they are reset on both sides.
    EXPECT_EQ(withoutIds(items), withoutIds(ImportExportEngine::importOnePasswordJSON(exportData, m_clock, systemRandom())));
    const ImportReport report = ImportExportEngine::importOnePassword1PUXReport(archive, m_clock, systemRandom());
    EXPECT_EQ(report.skipped.size(), 2U);
}

TEST_F(OnePassword1PUXTest, WildcardCharactersInTheNameOpenOnlyThatFile)
{
    // Read as a pattern, [p] matches the letter p and the star matches nothing, so the wanted
    // file's name describes export.1pux, the decoy beside it.
    const std::filesystem::path folder = makeFolder("downloads");
    const std::filesystem::path wanted = makeExportArchive(folder / "ex[p]ort*.1pux", flatDocument("Wanted"));
    const std::filesystem::path decoy = makeExportArchive(folder / "export.1pux", flatDocument("Decoy"));

    // Given the name as it is, unzip itself reads it as a pattern and opens the decoy.
    VornProcessRequest direct;
    direct.executable = OnePasswordArchive::unzipProgram;
    direct.arguments = {"-p", wanted.string(), "export.data"};
    // This confirms the premise. If unzip opened the wanted file by itself, the checks below would
    // pass without showing anything about how the importer handles the name.
    ASSERT_NE(VornProcessRunner::run(direct).stdoutString().find("Decoy"), std::string::npos);

    EXPECT_EQ(titlesOf(import(wanted)), (std::vector<std::string>{"Wanted"}));
    EXPECT_EQ(titlesOf(import(decoy)), (std::vector<std::string>{"Decoy"}));
}

TEST_F(OnePassword1PUXTest, LeadingDashAndSpacesInTheNameAreNotOptions)
{
    const std::filesystem::path folder = makeFolder("odd names");
    // To unzip, -l is the option that lists an archive, so a name starting with it must reach the
    // program in a form that cannot be taken for an option.
    const std::filesystem::path archive = makeExportArchive(folder / "-l export.1pux", flatDocument("Dashed"));
    EXPECT_EQ(titlesOf(import(archive)), (std::vector<std::string>{"Dashed"}));
}

TEST_F(OnePassword1PUXTest, ArchiveWithoutExportDataCarriesUnzipsComplaint)
{
    // The member export.data.bak holds a valid document, so the test also shows that a name which
    // merely begins with export.data is not accepted in its place.
    const std::filesystem::path archive =
        makeArchive(root() / "no-data.1pux", {{"export.attributes", "{}"}, {"export.data.bak", flatDocument("x")}});
    const auto error = extractionError(archive);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::failedToExtract1PUX);
    EXPECT_EQ(error->message(), archive.string() + " holds no export.data");
    EXPECT_EQ(error->description(), "Failed to read .1pux archive: " + error->message());
}

TEST_F(OnePassword1PUXTest, UnreadableArchivesNameTheUsersFile)
{
    const std::filesystem::path notZip = root() / "broken.1pux";
    VornTestFiles::writeText(notZip, "this is not a zip archive at all");
    const std::filesystem::path missing = root() / "missing.1pux";

    for (const std::filesystem::path& file : {notZip, missing}) {
        SCOPED_TRACE(file.string());
        const auto error = extractionError(file);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::failedToExtract1PUX);
        EXPECT_NE(error->message().find(file.string()), std::string::npos) << error->message();
        // The name archive.1pux is the one used inside an extraction folder. It would mean nothing
        // to the user, who has to see the path of the chosen file.
        EXPECT_EQ(error->message().find("archive.1pux"), std::string::npos) << error->message();
    }
}

TEST_F(OnePassword1PUXTest, UnzipsOwnTextGoesToTheLogAndOneLineToTheUser)
{
    const std::filesystem::path notZip = root() / "broken.1pux";
    VornTestFiles::writeText(notZip, "this is not a zip archive at all");

    const auto error = extractionError(notZip);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), notZip.string() + " is not a zip archive");

    // The user's message is one short line, while unzip's own words go to the log at warning level
    // or above. The log must name the file too, so that the entry can be matched to the import.
    const auto logged = VornAppLogger::shared(std::string(VaultStore::applicationName))->exportPlainText(5, VornLogLevel::warn);
    EXPECT_NE(logged.find("End-of-central-directory signature not found"), std::string::npos) << logged;
    EXPECT_NE(logged.find(notZip.string()), std::string::npos) << logged;
}

// A zip written by Python's zipfile, which stores member names zip cannot make on disk.
std::filesystem::path writePythonZip(const std::filesystem::path& archive, const std::string& script)
{
    VornProcessRequest request;
    request.executable = "/usr/bin/python3";
    // After -c, Python puts the first further argument into sys.argv[1], so the path needs no
    // quoting inside the script. The statements passed in must end with a line break, because
    // z.close() is appended directly behind them.
    request.arguments = {"-c", "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" + script + "z.close()\n",
                         archive.string()};
    const VornProcessResult result = VornProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 0) << result.stderrString();
    return archive;
}

TEST_F(OnePassword1PUXTest, UnzipsWarningAboutAnotherMemberKeepsTheExport)
{
    // unzip shortens the 65,000-character name, warns and exits with 1; export.data itself is whole.
    const std::filesystem::path longName = writePythonZip(
        root() / "long-name.1pux",
        "z.writestr('export.data', '" + flatDocument("kept") + "')\nz.writestr('files/' + 'a' * 65000, 'x')\n");
    EXPECT_EQ(titlesOf(import(longName)), (std::vector<std::string>{"kept"}));

    // A damaged export.data is still refused: unzip reports its CRC as an error (2), not a warning.
    const std::filesystem::path damaged = writePythonZip(root() / "damaged.1pux",
                                                         "z.writestr('export.data', '" + flatDocument("kept") + "')\n");
    std::string bytes = VornTestFiles::readText(damaged);
    // Python's zipfile stores members uncompressed by default, so the title can be found in the
    // archive's raw bytes.
    const auto at = bytes.find("\"kept\"");
    ASSERT_NE(at, std::string::npos);
    // Skips the opening quote and changes k to K. The length stays the same and the JSON stays
    // valid, so only the checksum can reveal the change.
    bytes[at + 1] = 'K';
    VornTestFiles::writeText(damaged, bytes);
    const auto error = extractionError(damaged);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "unzip could not read " + damaged.string() + " (exit status 2)");
}

TEST_F(OnePassword1PUXTest, EmptyExportDataIsAnExtractionFailure)
{
    // An empty member inside an archive counts as a failed extraction, whereas an empty .json file
    // is reported as empty input, as a later test shows.
    const std::filesystem::path archive = makeArchive(root() / "empty.1pux", {{"export.data", ""}});
    const auto error = extractionError(archive);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::failedToExtract1PUX);
    EXPECT_EQ(error->message(), "export.data is empty");
}

TEST_F(OnePassword1PUXTest, ExtensionChoosesBetweenReadingAndUnzipping)
{
    // The mixed case in export.JSON and export.Data shows that the extension is compared without
    // regard to case.
    const std::filesystem::path json = root() / "export.JSON";
    VornTestFiles::writeText(json, flatDocument("read directly"));
    EXPECT_EQ(titlesOf(import(json)), (std::vector<std::string>{"read directly"}));

    const std::filesystem::path data = root() / "export.Data";
    VornTestFiles::writeText(data, fixtureText("onepassword-export.data"));
    EXPECT_EQ(import(data).size(), 7U);

    // Archives under other names still go through unzip.
    for (const std::string name : {"export.zip", "export", "export.json.1pux"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(titlesOf(import(makeExportArchive(root() / name, flatDocument("unzipped")))),
                  (std::vector<std::string>{"unzipped"}));
    }

    // A zip archive named .json is read as JSON, which it is not.
    const std::filesystem::path zipNamedJSON = makeExportArchive(root() / "archive.json", flatDocument("x"));
    const auto error = extractionError(zipNamedJSON);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::invalidOnePasswordJSON);
}

TEST_F(OnePassword1PUXTest, JSONFileErrorsArePassedOn)
{
    // A file that cannot be opened keeps its own error type and is not turned into an import
    // error.
    EXPECT_THROW((void)import(root() / "missing.json"), VornPrivateFile::FileError);

    const std::filesystem::path huge = root() / "huge.data";
    VornTestFiles::writeText(huge, "{}");
    // Growing the file to one byte over the limit fills it with zero bytes without building that
    // much text in memory. The expected error is about size, so the length has to be judged before
    // the content is parsed.
    std::filesystem::resize_file(huge, ImportExportError::maxInputBytes + 1);
    const auto tooLarge = thrown<ImportExportError>([&] { (void)import(huge); });
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->errorCase(), ImportExportError::Case::inputTooLarge);

    const std::filesystem::path empty = root() / "empty.json";
    VornTestFiles::writeText(empty, "");
    const auto emptyError = thrown<ImportExportError>([&] { (void)import(empty); });
    ASSERT_TRUE(emptyError);
    EXPECT_EQ(emptyError->errorCase(), ImportExportError::Case::emptyInput);
}

TEST_F(OnePassword1PUXTest, MissingUnzipIsReportedByItsPath)
{
    const std::filesystem::path archive = makeExportArchive(root() / "a.1pux", flatDocument("x"));
    const std::filesystem::path notExecutable = root() / "unzip";
    VornTestFiles::writeText(notExecutable, "#!/bin/sh\n");
    // Three ways in which a program cannot be run: no such file, a file without execute
    // permission, and a folder. A folder normally has its execute bits set, so looking at the
    // permissions alone would let it through.
    for (const std::filesystem::path& program : {root() / "no-such-unzip", notExecutable, root()}) {
        SCOPED_TRACE(program.string());
        const auto error = thrown<ExternalVaultImportError>(
            [&] { (void)OnePasswordArchive::readExportData(archive, program); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::failedToExtract1PUX);
        EXPECT_EQ(error->message(), program.string() + " not found");
    }
}

TEST_F(OnePassword1PUXTest, OversizedExportDataIsStoppedAtTheLimit)
{
    std::string big = flatDocument("big");
    // Well past the limit, so that reading it whole and refusing it afterwards shows in what was read.
    big.append(ImportExportError::maxInputBytes + (std::size_t{1} << 20) - big.size(), ' ');
    const std::filesystem::path archive = makeExportArchive(root() / "big.1pux", big);
    // Releases the large text before the import runs, since clear alone may keep the memory.
    big.clear();
    big.shrink_to_fit();

    // A member past the limit is also many times its archive: the archive's budget stops it first.
    const auto error = thrown<ImportExportError>([&] { (void)import(archive); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::tooMuchToKeep);
    EXPECT_EQ(error->location(), "export.data");
    // Read alone, even when asked for more, the member is stopped as it passes the import's limit, not read whole.
    const auto alone = thrown<ImportExportError>([&] {
        (void)OnePasswordArchive::readExportData(archive, OnePasswordArchive::unzipProgram,
                                                 OnePasswordArchive::unzipTimeLimit,
                                                 std::numeric_limits<std::size_t>::max());
    });
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->errorCase(), ImportExportError::Case::inputTooLarge);
    // The reader notices the limit only once a chunk has carried it past, so the count lies above
    // the limit but by no more than one chunk. Reading the member whole would have counted the
    // full extra 1 MiB.
    EXPECT_GT(OnePasswordArchive::outputBytesOfLastRead(), ImportExportError::maxInputBytes);
    EXPECT_LE(OnePasswordArchive::outputBytesOfLastRead(),
              ImportExportError::maxInputBytes + VornProcessRunner::readChunkBytes);

    // The limit is exact: a member of the limit's size is taken, one byte over it is not.
    std::string member = flatDocument("member");
    member.append(std::size_t{300'000}, ' ');
    const std::filesystem::path exact = makeExportArchive(root() / "exact.1pux", member);
    EXPECT_EQ(OnePasswordArchive::readExportData(exact, OnePasswordArchive::unzipProgram,
                                                 OnePasswordArchive::unzipTimeLimit, member.size())
                  .size(),
              member.size());
    EXPECT_EQ(OnePasswordArchive::outputBytesOfLastRead(), member.size());
    const auto over = thrown<ImportExportError>([&] {
        (void)OnePasswordArchive::readExportData(exact, OnePasswordArchive::unzipProgram,
                                                 OnePasswordArchive::unzipTimeLimit, member.size() - 1);
    });
    ASSERT_TRUE(over);
    EXPECT_EQ(over->errorCase(), ImportExportError::Case::inputTooLarge);
}

// The archive is the import's input: a small archive whose member expands to many times its size is refused as the
// member passes the archive's budget (unzip's output is read up to the budget and one read of the pipe, never
// whole), while one of the same export that is not padded out imports.
TEST_F(OnePassword1PUXTest, AMemberIsHeldToTheArchivesBudget)
{
    // The budget is the floor plus twice the archive's size. An archive of 10,000 bytes gets
    // 1,048,576 + 20,000 = 1,068,576 bytes, far less than the 4 MiB of padding in the member.
    const ImportReport::Allowance allowance{.timesInput = 2, .floorBytes = std::size_t{1} << 20};
    std::string padded = flatDocument("padded");
    padded.append(std::size_t{4} << 20, ' ');
    const std::filesystem::path small = makeExportArchive(root() / "padded.1pux", padded);
    // Makes sure that zip really shrank the blanks. With the archive below a hundredth of the
    // member, about 41,943 bytes, the budget stays under 1,132,462 bytes and the member is certain
    // to pass it.
    ASSERT_LT(std::filesystem::file_size(small), padded.size() / 100);
    const std::size_t budget = allowance.floorBytes + allowance.timesInput * std::filesystem::file_size(small);
    const auto error = thrown<ImportExportError>(
        [&] { (void)ImportExportEngine::importOnePassword1PUXReport(small, m_clock, systemRandom(), allowance); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::tooMuchToKeep);
    EXPECT_GT(OnePasswordArchive::outputBytesOfLastRead(), budget);
    EXPECT_LE(OnePasswordArchive::outputBytesOfLastRead(), budget + VornProcessRunner::readChunkBytes);
    // The allowance is the same as before, so it is the padding and not the allowance that
    // decides. This small document fits within the floor alone.
    const std::filesystem::path plain = makeExportArchive(root() / "plain.1pux", flatDocument("plain"));
    EXPECT_EQ(ImportExportEngine::importOnePassword1PUXReport(plain, m_clock, systemRandom(), allowance).items.size(), 1U);
}

// Imports `archive` in a child process that leads a session whose controlling terminal is a pseudo-terminal, as
// an app started from a shell has one. Gives the error's English description, or what went wrong instead; a child
// that has not answered within `patience` is killed.
std::string importUnderATerminal(const std::filesystem::path& archive, std::chrono::seconds patience)
{
    int reply[2];
    if (::pipe(reply) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(reply[0]);
        // The answer if any step of the terminal setup fails, so that a broken setup cannot be
        // mistaken for a result of the import.
        std::string answer = "no terminal";
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // setsid works only in a process that does not lead a process group, which holds for a
        // newly forked child. It also cuts the child off from the terminal the tests were started
        // from.
        if (::setsid() >= 0 && master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            // The first terminal a session leader opens becomes its controlling terminal.
            const int slave = ::open(::ptsname(master), O_RDWR);
            // The terminal is claimed explicitly as well, for systems where opening it is not
            // enough. Comparing the process groups then confirms that it controls this session and
            // that the child is in its foreground.
            if (slave >= 0 && ::ioctl(slave, TIOCSCTTY, 0) == 0 && ::tcgetpgrp(slave) == ::getpgrp()) {
                try {
                    ManualClock clock{importTime};
                    (void)ImportExportEngine::importOnePassword1PUX(archive, clock, systemRandom());
                    answer = "imported";
                } catch (const VornError& error) {
                    answer = error.description();
                }
            }
        }
        // The child leaves through _exit, so it neither runs the exit handlers nor flushes output
        // buffers it inherited from the test process.
        const bool written = ::write(reply[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(reply[1]);
    std::string answer;
    pollfd waiting {reply[0], POLLIN, 0};
    if (child > 0 && ::poll(&waiting, 1, static_cast<int>(patience.count() * 1000)) == 1) {
        char buffer[512];
        // Reads until the pipe reports its end, which requires all writing ends to be closed. That
        // is why the parent closed its own copy first.
        for (ssize_t got; (got = ::read(reply[0], buffer, sizeof buffer)) > 0;) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    } else {
        answer = "no answer within " + std::to_string(patience.count()) + " seconds";
    }
    ::close(reply[0]);
    // If fork failed, child is -1, and kill would then signal every process this user may signal.
    // A child that has already ended is still there until waitpid collects it, so its number
    // cannot have passed to another process.
    if (child > 0) {
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return answer;
}

} // namespace

TEST_F(OnePassword1PUXTest, PasswordProtectedArchiveFailsAtOnceUnderATerminal)
{
    const std::filesystem::path archive = makeEncryptedArchive(root() / "sealed.1pux", "correct horse");
    // The expected text below is the English one, so the language is set before the fork and the
    // child inherits it.
    VornLanguages::setCurrent(VornLanguage::en);

    const auto started = std::chrono::steady_clock::now();
    // unzip asks for a missing password on the controlling terminal, where nobody would answer.
    // The child gets 30 seconds but the whole call must take less than 10, so a prompt left
    // waiting fails both checks.
    EXPECT_EQ(importUnderATerminal(archive, std::chrono::seconds(30)),
              "Failed to read .1pux archive: the archive is password-protected.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    // Without a terminal too.
    const auto error = extractionError(archive);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::passwordProtected1PUX);
}

TEST_F(OnePassword1PUXTest, UnzipThatDoesNotFinishIsStopped)
{
    const std::filesystem::path archive = makeExportArchive(root() / "a.1pux", flatDocument("x"));
    const std::filesystem::path program = root() / "slow-unzip";
    // With exec, the sleeping program takes the shell's place, so stopping the started process
    // stops the sleep itself. Otherwise the sleep could live on as a child and hold the output
    // pipe open.
    VornTestFiles::writeText(program, "#!/bin/sh\nexec sleep 60\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    const auto started = std::chrono::steady_clock::now();
    const auto error = thrown<ExternalVaultImportError>(
        [&] { (void)OnePasswordArchive::readExportData(archive, program, std::chrono::milliseconds(300)); });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::failedToExtract1PUX);
    // The limit of 300 milliseconds is given in whole seconds, which makes it 0.
    EXPECT_EQ(error->message(), "unzip did not finish within 0 seconds");
}

TEST_F(OnePassword1PUXTest, FoldersLeftByAProcessThatIsGoneAreRemoved)
{
    // A process that has ended, and this one (an import running on another thread).
    VornProcessRequest request;
    request.executable = "/bin/true";
    ASSERT_EQ(VornProcessRunner::run(request).exitCode, 0);
    // The child ends at once and is collected by waitpid. Without that it would linger as a
    // zombie, and its number would still belong to an existing process.
    const pid_t gone = [] {
        const pid_t child = ::fork();
        if (child == 0) {
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }();
    // The number after the prefix names the process that made the folder. One folder belongs to
    // the ended process, one to this running one, and the third has the prefix but no number, so
    // it must be left alone.
    const std::filesystem::path stale = m_temporaryFolder / ("vornkelo-1pux-" + std::to_string(gone) + "-AbC123");
    const std::filesystem::path live = m_temporaryFolder / ("vornkelo-1pux-" + std::to_string(::getpid()) + "-XyZ789");
    const std::filesystem::path other = m_temporaryFolder / "vornkelo-1pux-notes";
    for (const std::filesystem::path& folder : {stale, live, other}) {
        std::filesystem::create_directories(folder);
        VornTestFiles::writeText(folder / "archive.1pux", "left");
    }

    // An ordinary import is what sets off the removal, and it must still deliver its own item.
    EXPECT_EQ(titlesOf(import(makeExportArchive(root() / "a.1pux", flatDocument("x")))),
              (std::vector<std::string>{"x"}));

    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live / "archive.1pux"));
    EXPECT_TRUE(std::filesystem::exists(other / "archive.1pux"));
    // Both folders were rightly kept by the import, so the test removes them itself. TearDown
    // requires the temporary folder to be empty.
    std::filesystem::remove_all(live);
    std::filesystem::remove_all(other);
}
