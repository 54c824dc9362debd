/*
 * Drives import, key generation, attachments, file reading and vault loading into refusals by the
 * system and checks the type and text of what they throw. Two tests list their calls as probes and
 * hand them to one shared loop, which runs each call and judges the exception by a type check and
 * a required piece of its message; the third looks closer at a single archive error. The FIFO test
 * keeps a helper thread per pipe alive while its probes run, so that a reader which blocks is let
 * go.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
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
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"
#include "kelo/core/services/OnePasswordArchive.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornFileReadError.h"
#include "vornkit/files/VornSecureFileReader.h"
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

// One call with its expected outcome. The call and the type check are type-erased, so calls whose
// errors differ in type fit one table. The lambdas capture locals by reference and must run before
// the test function returns.
struct Probe {
    const char* entryPoint;
    std::function<void()> act;
    // True when the error that left is the entry point's own type.
    std::function<bool(const std::exception&)> isAreaError;
    // A piece of the system's reason that must survive in what().
    std::string reason;
};

// The pointer form of dynamic_cast gives null for a foreign type instead of throwing, so the check
// answers false. An error derived from Error passes as well.
template <typename Error>
std::function<bool(const std::exception&)> areaError()
{
    return [](const std::exception& error) { return dynamic_cast<const Error*>(&error) != nullptr; };
}

void expectOnlyAreaErrors(const std::vector<Probe>& probes)
{
    // The expectations in this loop are non-fatal, so one wrong probe does not hide the results of
    // those after it.
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.entryPoint);
        try {
            probe.act();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            // typeid of the reference gives the dynamic type, so a failure names the class that
            // really left.
            EXPECT_TRUE(probe.isAreaError(error)) << "foreign " << typeid(error).name() << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(probe.reason), std::string::npos) << error.what();
        } catch (...) {
            // Without this handler a thrown non-exception would leave the loop, and the remaining
            // probes would not run.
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
    // The execute bit matters: without it the start would fail with EACCES, while a missing
    // interpreter gives ENOENT, the reason expected below.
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
             // procfs lets nobody create files there, root included, so the probe also holds when
             // the tests run as root.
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

// Opens and closes the FIFO's other end every 200 ms while it lives, so a reader that waits on it ends anyway
// (with an empty read) and the test stays bounded.
class FIFOReleaser {
public:
    explicit FIFOReleaser(fs::path fifo)
        : m_thread([this, fifo = std::move(fifo)] {
              while (!m_stop) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  // O_RDWR lets Linux open a FIFO at once with no peer present, where O_WRONLY
                  // with O_NONBLOCK would fail with ENXIO while nobody reads. Holding both ends
                  // for a moment wakes a blocked open; closing them then lets the reader see the
                  // end of the data.
                  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      ::close(fd);
                  }
              }
          })
    {
    }
    // Joining can take about one sleep, 200 ms, because the flag is read only between rounds.
    ~FIFOReleaser()
    {
        m_stop = true;
        m_thread.join();
    }
    FIFOReleaser(const FIFOReleaser&) = delete;
    FIFOReleaser& operator=(const FIFOReleaser&) = delete;

private:
    // Declared before the thread, and so initialised before it starts: the thread reads this flag
    // at once.
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

TEST_F(CoreSystemFailureProbeTest, EveryReaderOfAUsersFileRefusesAFIFOByItsType)
{
    const auto fifo = [&](const std::string& name) {
        const fs::path path = root() / name;
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a lambda that
        // returns a path does not allow.
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    };
    const fs::path archive = fifo("export.1pux");
    const fs::path json = fifo("export.json");
    const fs::path data = fifo("export.data");
    const fs::path any = fifo("import.csv");
    const fs::path vault = fifo("fifo.vornvault");
    const fs::path attachment = fifo("attachment.bin");
    // Held by pointer since a releaser can be neither copied nor moved, which a vector of the
    // objects themselves would need in order to grow.
    std::vector<std::unique_ptr<FIFOReleaser>> releasers;
    for (const fs::path& path : {archive, json, data, any, vault, attachment}) {
        releasers.push_back(std::make_unique<FIFOReleaser>(path));
    }
    const std::string invalid = std::generic_category().message(EINVAL);

    const std::vector<Probe> probes = {
        {"1Password archive", [&] { (void)ImportExportEngine::importOnePassword1PUX(archive, m_clock, m_random); },
         areaError<ExternalVaultImportError>(), archive.string() + " is not a regular file"},
        {"1Password JSON", [&] { (void)ImportExportEngine::importOnePassword1PUX(json, m_clock, m_random); },
         areaError<VornPrivateFile::FileError>(), invalid},
        {"1Password export.data", [&] { (void)ImportExportEngine::importOnePassword1PUX(data, m_clock, m_random); },
         areaError<VornPrivateFile::FileError>(), invalid},
        // How the application reads a CSV, KeePass, Bitwarden or .env file before it parses it.
        {"import file", [&] { (void)VornSecureFileReader::read(any, ImportExportError::maxInputBytes); },
         areaError<VornFileReadError>(), any.string() + " is not a regular file"},
        {"vault",
         [&] {
             (void)VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, 1, VaultStore::Ports{m_clock, m_random})
                 .loadVault(vault, "password");
         },
         areaError<VornFileReadError>(), vault.string() + " is not a regular file"},
        {"attachment", [&] { (void)VaultAttachment::make(attachment, m_clock, m_random); },
         areaError<VornPrivateFile::FileError>(), invalid},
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
        // The description has to carry the specific message, so that whoever is shown just the
        // description still gets the reason.
        EXPECT_NE(error.description().find(error.message()), std::string::npos);
    }
}

} // namespace
