#include "SystemSources.h"
#include "kelo/core/services/OnePasswordArchive.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

using namespace ImportTestSupport;

constexpr std::string_view zipProgram = "/usr/bin/zip";

// Items compared without their random ids.
std::vector<VaultItem> withoutIds(std::vector<VaultItem> items)
{
    for (VaultItem& item : items) {
        item.id = VornUUID();
        for (CustomSecretField& field : item.customFields) {
            field.id = VornUUID();
        }
    }
    return items;
}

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
        if (const char* saved = std::getenv("TMPDIR")) {
            m_savedTMPDIR = saved;
        }
        ::setenv("TMPDIR", m_temporaryFolder.c_str(), 1);
    }

    void TearDown() override
    {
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
        const std::filesystem::path staging = makeFolder("staging-" + std::to_string(m_archives++));
        // zip adds ".zip" to a name without an extension, so it writes a fixed name that is moved afterwards.
        const std::filesystem::path made = staging / "made.zip";
        std::vector<std::string> arguments = {"-q", "-X", made.string()};
        for (const auto& [name, content] : members) {
            std::filesystem::create_directories((staging / name).parent_path());
            VornTestFiles::writeText(staging / name, content);
            arguments.push_back(name);
        }
        VornProcessRequest request;
        request.executable = zipProgram;
        request.arguments = std::move(arguments);
        request.workingDirectory = staging;
        const VornProcessResult result = VornProcessRunner::run(request);
        EXPECT_EQ(result.exitCode, 0) << result.stderrString();
        std::filesystem::rename(made, archive);
        std::filesystem::remove_all(staging);
        return archive;
    }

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

    [[nodiscard]] std::optional<ExternalVaultImportError> extractionError(const std::filesystem::path& file) const
    {
        return thrown<ExternalVaultImportError>([&] { (void)import(file); });
    }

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
    EXPECT_EQ(withoutIds(items), withoutIds(ImportExportEngine::importOnePasswordJSON(exportData, m_clock, systemRandom())));
    const ImportReport report = ImportExportEngine::importOnePassword1PUXReport(archive, m_clock, systemRandom());
    EXPECT_EQ(report.skipped.size(), 2U);
}

TEST_F(OnePassword1PUXTest, WildcardCharactersInTheNameOpenOnlyThatFile)
{
    const std::filesystem::path folder = makeFolder("downloads");
    const std::filesystem::path wanted = makeExportArchive(folder / "ex[p]ort*.1pux", flatDocument("Wanted"));
    const std::filesystem::path decoy = makeExportArchive(folder / "export.1pux", flatDocument("Decoy"));

    // Given the name as it is, unzip itself reads it as a pattern and opens the decoy.
    VornProcessRequest direct;
    direct.executable = OnePasswordArchive::unzipProgram;
    direct.arguments = {"-p", wanted.string(), "export.data"};
    ASSERT_NE(VornProcessRunner::run(direct).stdoutString().find("Decoy"), std::string::npos);

    EXPECT_EQ(titlesOf(import(wanted)), (std::vector<std::string>{"Wanted"}));
    EXPECT_EQ(titlesOf(import(decoy)), (std::vector<std::string>{"Decoy"}));
}

TEST_F(OnePassword1PUXTest, LeadingDashAndSpacesInTheNameAreNotOptions)
{
    const std::filesystem::path folder = makeFolder("odd names");
    const std::filesystem::path archive = makeExportArchive(folder / "-l export.1pux", flatDocument("Dashed"));
    EXPECT_EQ(titlesOf(import(archive)), (std::vector<std::string>{"Dashed"}));
}

TEST_F(OnePassword1PUXTest, ArchiveWithoutExportDataCarriesUnzipsComplaint)
{
    const std::filesystem::path archive =
        makeArchive(root() / "no-data.1pux", {{"export.attributes", "{}"}, {"export.data.bak", flatDocument("x")}});
    const auto error = extractionError(archive);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::failedToExtract1PUX);
    EXPECT_NE(error->message().find("export.data"), std::string::npos) << error->message();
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
        EXPECT_EQ(error->message().find("archive.1pux"), std::string::npos) << error->message();
    }
}

TEST_F(OnePassword1PUXTest, EmptyExportDataIsAnExtractionFailure)
{
    const std::filesystem::path archive = makeArchive(root() / "empty.1pux", {{"export.data", ""}});
    const auto error = extractionError(archive);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::failedToExtract1PUX);
    EXPECT_EQ(error->message(), "export.data is empty");
}

TEST_F(OnePassword1PUXTest, ExtensionChoosesBetweenReadingAndUnzipping)
{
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
    EXPECT_THROW((void)import(root() / "missing.json"), VornPrivateFile::FileError);

    const std::filesystem::path huge = root() / "huge.data";
    VornTestFiles::writeText(huge, "{}");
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
    big.append(ImportExportError::maxInputBytes + 1 - big.size(), ' ');
    const std::filesystem::path archive = makeExportArchive(root() / "big.1pux", big);
    big.clear();
    big.shrink_to_fit();

    const auto error = thrown<ImportExportError>([&] { (void)import(archive); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::inputTooLarge);
}

} // namespace
