#include "kelo/core/services/OnePasswordArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "vornkit/process/VornProcessRunner.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace OnePasswordArchive {
namespace {

constexpr std::string_view temporaryFolderPattern = "vornkelo-1pux-XXXXXX";
constexpr std::string_view archiveLinkName = "archive.1pux";
// Output beyond the member's limit that standard error may add before the run is stopped.
constexpr std::size_t standardErrorAllowance = VornProcessRunner::tailLimitBytes;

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
        std::string pattern = (parent / temporaryFolderPattern).string();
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

} // namespace

std::vector<std::uint8_t> readExportData(const std::filesystem::path& archive, const std::filesystem::path& program)
{
    if (!isExecutableFile(program)) {
        throw ExternalVaultImportError::failedToExtract1PUX(program.string() + " not found");
    }
    std::error_code absoluteError;
    const std::filesystem::path target = std::filesystem::absolute(archive, absoluteError);
    if (absoluteError) {
        throw systemRefused(archive.string(), absoluteError);
    }
    // unzip says nothing in -p mode when it cannot open the archive, so that case is named here.
    if (struct stat status {}; ::stat(target.c_str(), &status) != 0) {
        throw ExternalVaultImportError::failedToExtract1PUX(target.string() + ": " +
                                                            std::generic_category().message(errno));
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
    request.captureFullStdout = true;
    std::size_t outputSeen = 0;
    request.onOutput = [&outputSeen](VornOutputStream, std::string_view text) {
        // Text is never shorter than the bytes it came from (an invalid byte becomes a longer U+FFFD), so this
        // count bounds what the runner has kept.
        outputSeen += text.size();
        if (outputSeen > ImportExportError::maxInputBytes + standardErrorAllowance) {
            throw OutputLimitExceeded{};
        }
    };

    VornProcessResult result;
    try {
        result = VornProcessRunner::run(request);
    } catch (const OutputLimitExceeded&) {
        throw ImportExportError(ImportExportError::Case::inputTooLarge, std::string(exportMember));
    } catch (const std::system_error& error) {
        throw systemRefused("cannot start " + program.string(), error.code());
    }
    if (result.standardOutput.size() > ImportExportError::maxInputBytes) {
        throw ImportExportError(ImportExportError::Case::inputTooLarge, std::string(exportMember));
    }
    if (result.exitCode != 0 || result.standardOutput.empty()) {
        // unzip names the archive it opened; the user knows it by their own path.
        std::string message = VornUnicodeText::trimmed(result.stderrString());
        replaceAll(message, link.string(), target.string());
        if (message.empty()) {
            message = result.exitCode == 0 ? std::string(exportMember) + " is empty"
                                           : "unzip exited with status " + std::to_string(result.exitCode);
        }
        throw ExternalVaultImportError::failedToExtract1PUX(std::move(message));
    }
    return std::move(result.standardOutput);
}

} // namespace OnePasswordArchive
