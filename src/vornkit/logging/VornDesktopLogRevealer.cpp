#include "vornkit/logging/VornDesktopLogRevealer.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/process/VornBinaryLocator.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

constexpr const char* fileManagerService = "org.freedesktop.FileManager1";
constexpr const char* fileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char* showItemsMethod = "org.freedesktop.FileManager1.ShowItems";

// A file URI with everything but unreserved characters and "/" percent-encoded, so the text can sit inside a
// GVariant string or a dbus-send argument without quoting.
std::string fileUri(const std::filesystem::path& path)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path.string()) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (unreserved) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(hexDigits[c >> 4]);
            uri.push_back(hexDigits[c & 0x0F]);
        }
    }
    return uri;
}

// Runs a helper program found by name; true when it exited with 0. A helper that cannot run counts as failed.
bool runHelper(const char* name, std::vector<std::string> arguments)
{
    const auto program = VornBinaryLocator::locate(name, std::nullopt, {});
    if (!program) {
        return false;
    }
    VornProcessRequest request;
    request.executable = *program;
    request.arguments = std::move(arguments);
    try {
        return VornProcessRunner::run(request).exitCode == 0;
    } catch (const std::exception&) {
        return false; // not startable: the next way is tried
    }
}

std::filesystem::path absolutePath(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

} // namespace

void VornDesktopLogRevealer::revealFile(const std::filesystem::path& file)
{
    const std::string uri = fileUri(absolutePath(file));
    if (runHelper("gdbus", {"call", "--session", "--dest", fileManagerService, "--object-path", fileManagerPath,
                            "--method", showItemsMethod, "['" + uri + "']", "''"})) {
        return;
    }
    if (runHelper("dbus-send", {"--session", "--print-reply", std::string("--dest=") + fileManagerService,
                                fileManagerPath, showItemsMethod, "array:string:" + uri, "string:"})) {
        return;
    }
    openFolder(absolutePath(file).parent_path());
}

void VornDesktopLogRevealer::openFolder(const std::filesystem::path& folder)
{
    (void)runHelper("xdg-open", {fileUri(absolutePath(folder))});
}
