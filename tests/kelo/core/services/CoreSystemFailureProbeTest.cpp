#include <sys/stat.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "FakeRandomSource.h"
#include "ManualClock.h"
#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "kelo/core/models/VaultAttachment.h"
#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"
#include "kelo/core/services/OnePasswordArchive.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"
#include "vornkit/files/VornPrivateFile.h"

// Entry points of the core driven into what the system refuses (no temporary folder, a runtime folder nobody may
// write into, a program that cannot start, a file that is not there): each reports its own area's error with the
// system's reason in it, never a bare std::system_error or std::filesystem::filesystem_error.
namespace {

namespace fs = std::filesystem;

class CoreSystemFailureProbeTest : public VornTempHomeTest {
protected:
    ManualClock m_clock;
    FakeRandomSource m_random;
};

struct Probe {
    const char* entryPoint;
    std::function<void()> act;
    // True when the error that left is the entry point's own type.
    std::function<bool(const std::exception&)> isAreaError;
    // A piece of the system's reason that must survive in what().
    std::string reason;
};

template <typename Error>
std::function<bool(const std::exception&)> areaError()
{
    return [](const std::exception& error) { return dynamic_cast<const Error*>(&error) != nullptr; };
}

void expectOnlyAreaErrors(const std::vector<Probe>& probes)
{
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.entryPoint);
        try {
            probe.act();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_TRUE(probe.isAreaError(error)) << "foreign " << typeid(error).name() << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(probe.reason), std::string::npos) << error.what();
        } catch (...) {
            ADD_FAILURE() << "something that is not an exception left";
        }
    }
}

TEST_F(CoreSystemFailureProbeTest, EveryEntryPointReportsItsOwnErrorWithTheSystemsReason)
{
    const fs::path archive = root() / "export.1pux";
    VornTestFiles::writeText(archive, "not really a zip");
    // Executable as a file, but its interpreter is missing: the start itself fails.
    const fs::path brokenTool = root() / "broken-tool";
    VornTestFiles::writeText(brokenTool, "#!/no/such/interpreter\n");
    ASSERT_EQ(::chmod(brokenTool.c_str(), 0755), 0);
    const std::string missing = std::generic_category().message(ENOENT);

    const std::vector<Probe> probes = {
        {"1Password archive import without a temporary folder",
         [&] {
             const ScopedEnvironmentVariable tmp("TMPDIR", "/nonexistent");
             (void)ImportExportEngine::importOnePassword1PUX(archive, m_clock, m_random);
         },
         areaError<ExternalVaultImportError>(), "/nonexistent"},
        {"1Password archive import whose unzip cannot start",
         [&] { (void)OnePasswordArchive::readExportData(archive, brokenTool); },
         areaError<ExternalVaultImportError>(), missing},
        {"key generation in a runtime folder nobody may write into",
         [&] {
             const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", "/proc/1");
             (void)SSHKeyAndEnvService::generateSSHKeyPair(SSHKeyType::ed25519, "c", "");
         },
         areaError<SSHAndEnvError>(), "/proc/1"},
        {"key generation with a passphrase in a runtime folder nobody may write into",
         [&] {
             const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", "/proc/1");
             (void)SSHKeyAndEnvService::generateSSHKeyPair(SSHKeyType::ed25519, "c", "phrase");
         },
         areaError<SSHAndEnvError>(), "/proc/1"},
        // An attachment's file that cannot be read is the file system's error, not a refusal of the attachment.
        {"attachment of a missing file",
         [&] { (void)VaultAttachment::make(root() / "missing.txt", m_clock, m_random); },
         areaError<VornPrivateFile::FileError>(), "missing.txt"},
        {"attachment of a folder", [&] { (void)VaultAttachment::make(makeFolder("folder"), m_clock, m_random); },
         areaError<VornPrivateFile::FileError>(), "folder"},
    };
    expectOnlyAreaErrors(probes);
}

TEST_F(CoreSystemFailureProbeTest, TheArchiveErrorsSayWhatTheSystemRefused)
{
    const fs::path archive = root() / "export.1pux";
    VornTestFiles::writeText(archive, "zip");
    const ScopedEnvironmentVariable tmp("TMPDIR", "/nonexistent");
    try {
        (void)OnePasswordArchive::readExportData(archive);
        FAIL() << "no error";
    } catch (const ExternalVaultImportError& error) {
        EXPECT_EQ(error.errorCase(), ExternalVaultImportError::Case::failedToExtract1PUX);
        EXPECT_NE(error.message().find("temporary folder"), std::string::npos) << error.message();
        EXPECT_NE(error.description().find(error.message()), std::string::npos);
    }
}

} // namespace
