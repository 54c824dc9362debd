#include "kelo/core/services/OnePasswordArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/logging/VornAppLogger.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessError.h"
#include "vornkit/process/VornProcessRunner.h"
#include "vornkit/process/VornProcessWatchdog.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace OnePasswordArchive {
namespace {

// "vornkelo-1pux-<process id>-XXXXXX": the id tells a later import whether the folder's maker is gone.
constexpr std::string_view temporaryFolderPrefix = "vornkelo-1pux-";
constexpr std::string_view archiveLinkName = "archive.1pux";

// What the last reading on this thread took in (outputBytesOfLastRead).
thread_local std::size_t outputOfLastRead = 0;

// Records what one reading took in, however it ends.
class OutputTally {
public:
    OutputTally() { outputOfLastRead = 0; }
    ~OutputTally() { outputOfLastRead = m_bytes; }
    OutputTally(const OutputTally&) = delete;
    OutputTally& operator=(const OutputTally&) = delete;

    // Counts `bytes` more; false once the count has passed `limit`.
    bool add(std::size_t bytes, std::size_t limit) noexcept
    {
        m_bytes += bytes;
        return m_bytes <= limit;
    }

private:
    std::size_t m_bytes = 0;
};

bool isExecutableFile(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The import's own error for what the system refused, with the system's reason kept in the message.
ExternalVaultImportError systemRefused(std::string_view what, const std::error_code& code)
{
    return ExternalVaultImportError::failedToExtract1PUX(std::string(what) + ": " + code.message());
}

// The folder std::filesystem::temp_directory_path looks at, for a message that names it (its error does not).
std::string namedTemporaryFolder()
{
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* value = std::getenv(variable)) {
            return value;
        }
    }
    return "/tmp";
}

// The process id a folder of ours was named after; nothing for any other name.
std::optional<pid_t> makerOf(std::string_view name)
{
    if (!name.starts_with(temporaryFolderPrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(temporaryFolderPrefix.size());
    pid_t maker = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), maker);
    if (error != std::errc() || maker <= 0 || end == name.data() + name.size() || *end != '-') {
        return std::nullopt;
    }
    return maker;
}

// A program killed during an import (or its unzip stopped for good) left its folder behind; the folders of
// processes that no longer run are removed, those of running ones (another import) are not touched.
void removeStaleFolders(const std::filesystem::path& parent)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::optional<pid_t> maker = makerOf(it->path().filename().string());
        if (!maker || *maker == ::getpid() || ::kill(*maker, 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()) {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
}

// A folder only this user can enter (mkdtemp makes it 0700), removed with everything in it when it goes.
class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder()
    {
        std::filesystem::path parent;
        try {
            parent = std::filesystem::temp_directory_path();
        } catch (const std::filesystem::filesystem_error& error) {
            throw systemRefused("cannot use the temporary folder " + namedTemporaryFolder(), error.code());
        }
        removeStaleFolders(parent);
        std::string pattern =
            (parent / (std::string(temporaryFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw systemRefused("cannot create a temporary folder in " + parent.string(),
                                std::error_code(errno, std::generic_category()));
        }
        m_path = pattern;
    }
    ~PrivateTemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }

private:
    std::filesystem::path m_path;
};

struct OutputLimitExceeded {};

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty()) {
        return;
    }
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// unzip's exit statuses (see its manual) for what the user is told in one line; its full text goes to the log.
constexpr int unzipWarning = 1;
constexpr int unzipNotAZipFile = 9;
constexpr int unzipNoMatchingMember = 11;
constexpr int unzipBadPassword = 82;

// unzip cannot ask for a password without a terminal and says so; with a wrong one it exits with its own status.
bool isPasswordRefusal(int exitCode, std::string_view complaint)
{
    return exitCode == unzipBadPassword || complaint.find("unable to get password") != std::string_view::npos ||
           complaint.find("incorrect password") != std::string_view::npos;
}

std::string oneLineReason(int exitCode, const std::filesystem::path& archive)
{
    switch (exitCode) {
    case unzipNotAZipFile:
        return archive.string() + " is not a zip archive";
    case unzipNoMatchingMember:
        return archive.string() + " holds no " + std::string(exportMember);
    default:
        return "unzip could not read " + archive.string() + " (exit status " + std::to_string(exitCode) + ")";
    }
}

std::string seconds(std::chrono::milliseconds limit)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

} // namespace

std::vector<std::uint8_t> readExportData(const std::filesystem::path& archive, const std::filesystem::path& program,
                                         std::chrono::milliseconds timeLimit, std::size_t maxBytes)
{
    OutputTally tally;
    maxBytes = std::min(maxBytes, ImportExportError::maxInputBytes);
    if (!isExecutableFile(program)) {
        throw ExternalVaultImportError::failedToExtract1PUX(program.string() + " not found");
    }
    std::error_code absoluteError;
    const std::filesystem::path target = std::filesystem::absolute(archive, absoluteError);
    if (absoluteError) {
        throw systemRefused(archive.string(), absoluteError);
    }
    // unzip says nothing in -p mode when it cannot open the archive, so that case is named here; it would wait
    // for good on a FIFO, which O_NONBLOCK opens at once for the type check.
    {
        const VornFileDescriptor opened(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        struct stat status {};
        if (!opened.isOpen() || ::fstat(opened.get(), &status) != 0) {
            throw ExternalVaultImportError::failedToExtract1PUX(target.string() + ": " +
                                                                std::generic_category().message(errno));
        }
        if (!S_ISREG(status.st_mode)) {
            throw ExternalVaultImportError::failedToExtract1PUX(target.string() + " is not a regular file");
        }
    }
    PrivateTemporaryFolder folder;
    const std::filesystem::path link = folder.path() / archiveLinkName;
    std::error_code linkError;
    std::filesystem::create_symlink(target, link, linkError);
    if (linkError) {
        throw systemRefused("cannot link the archive into " + folder.path().string(), linkError);
    }

    VornProcessRequest request;
    request.executable = program;
    // The member name is a fixed literal without wildcard characters, so it matches only itself.
    request.arguments = {"-p", link.string(), std::string(exportMember)};
    // unzip takes default options from these variables; none may change what -p writes.
    request.environmentRemove = {"UNZIP", "UNZIPOPT"};
    // Without a session of its own unzip would open this program's terminal to ask for an encrypted archive's
    // password, and be stopped there for good (a background job that reads its terminal); without a terminal it
    // refuses the member at once.
    request.grouping = VornProcessGrouping::newSession;
    request.captureFullStdout = true;
    auto cancellation = std::make_shared<VornProcessCancellation>();
    request.cancellation = cancellation;
    request.terminationGracePeriod = std::chrono::milliseconds(500);
    // Standard output is kept whole, so it is counted as it comes and the run stopped once it passes the limit;
    // the runner keeps only the tail of standard error. Text is never shorter than the bytes it came from (an
    // invalid byte becomes a longer U+FFFD), so the count bounds what the runner has kept.
    request.onOutput = [&tally, maxBytes](VornOutputStream stream, std::string_view text) {
        if (stream == VornOutputStream::standardOutput && !tally.add(text.size(), maxBytes)) {
            throw OutputLimitExceeded{};
        }
    };

    VornProcessResult result;
    {
        VornProcessWatchdog watchdog(cancellation, timeLimit);
        try {
            result = VornProcessRunner::run(request);
        } catch (const OutputLimitExceeded&) {
            throw ImportExportError(ImportExportError::Case::inputTooLarge, std::string(exportMember));
        } catch (const VornProcessError&) {
            watchdog.stop();
            throw ExternalVaultImportError::failedToExtract1PUX("unzip did not finish within " + seconds(timeLimit) +
                                                                " seconds");
        } catch (const std::system_error& error) {
            throw systemRefused("cannot start " + program.string(), error.code());
        }
    }
    if (result.standardOutput.size() > maxBytes) {
        throw ImportExportError(ImportExportError::Case::inputTooLarge, std::string(exportMember));
    }
    // Status 1 is a warning about other members (a name unzip had to shorten, say): the member itself came out
    // whole, as unzip checks its CRC and reports a mismatch as an error.
    const bool memberIntact = result.exitCode == 0 || result.exitCode == unzipWarning;
    if (result.exitCode != 0 || result.standardOutput.empty()) {
        // unzip names the archive it opened; the user knows it by their own path.
        std::string complaint = VornUnicodeText::trimmed(result.stderrString());
        replaceAll(complaint, link.string(), target.string());
        if (!complaint.empty()) {
            VornAppLogger::shared(std::string(VaultStore::applicationName))
                ->warn(VornVisibleText::line("unzip -p " + target.string() + " (exit status " +
                                             std::to_string(result.exitCode) + "): " + complaint),
                       "import");
        }
        if (isPasswordRefusal(result.exitCode, complaint)) {
            throw ExternalVaultImportError::passwordProtected1PUX();
        }
        if (memberIntact && !result.standardOutput.empty()) {
            return std::move(result.standardOutput);
        }
        throw ExternalVaultImportError::failedToExtract1PUX(
            result.exitCode == 0 ? std::string(exportMember) + " is empty" : oneLineReason(result.exitCode, target));
    }
    return std::move(result.standardOutput);
}

std::size_t outputBytesOfLastRead() noexcept
{
    return outputOfLastRead;
}

} // namespace OnePasswordArchive
