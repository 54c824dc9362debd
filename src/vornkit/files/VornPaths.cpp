/*
 * Works out folders from environment variables, the password database and the program's own
 * location, and compares paths by where they lead. The XDG lookups fall back to places under the
 * home directory, and the suite's folders are built on top of them. Nothing is cached or created
 * here: each call looks again, and a returned folder need not exist.
 */
#include "vornkit/files/VornPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "vornkit/core/VornApplicationIdentity.h"

namespace VornPaths {
namespace {

// Unset, empty and relative values all give an empty path, which callers read as not set. A value
// such as `data/x` would otherwise mean a different folder for each working directory.
std::filesystem::path absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return {};
    }
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path();
}

} // namespace

std::filesystem::path homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    // getpwuid_r puts the entry's strings in this buffer, so pw_dir is valid only while it lives;
    // the return below copies the text into a path first.
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* result = nullptr;
    // A user without an entry is reported as success with a null result, so the return code alone
    // is not enough.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr) {
        return result->pw_dir;
    }
    return "/";
}

std::filesystem::path dataHome()
{
    std::filesystem::path path = absoluteFromEnvironment("XDG_DATA_HOME");
    return path.empty() ? homeDirectory() / ".local" / "share" : path;
}

std::filesystem::path configHome()
{
    std::filesystem::path path = absoluteFromEnvironment("XDG_CONFIG_HOME");
    return path.empty() ? homeDirectory() / ".config" : path;
}

std::filesystem::path stateHome()
{
    std::filesystem::path path = absoluteFromEnvironment("XDG_STATE_HOME");
    return path.empty() ? homeDirectory() / ".local" / "state" : path;
}

std::filesystem::path runtimeDirectory()
{
    std::filesystem::path path = absoluteFromEnvironment("XDG_RUNTIME_DIR");
    std::error_code error;
    // With `error` passed, a folder that cannot be looked at counts as absent instead of throwing.
    if (path.empty() || !std::filesystem::is_directory(path, error)) {
        return {};
    }
    return path;
}

std::filesystem::path suiteDataDirectory()
{
    return dataHome() / "ZarquelOn";
}

std::filesystem::path applicationSupportDirectory(std::string_view appName)
{
    return suiteDataDirectory() / std::filesystem::path(appName);
}

std::filesystem::path defaultsDirectory()
{
    return configHome() / "ZarquelOn";
}

std::filesystem::path runningProgram()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe;
}

std::filesystem::path resourceDirectory()
{
    // Found from the program's own place only: <prefix>/bin/<program> uses <prefix>/share/<resource folder>. A
    // build tree has the same folder at its top, beside its programs and one level above its test programs.
    const std::filesystem::path folderName = VornApplicationIdentity::current().resourceFolder;
    const std::filesystem::path exe = runningProgram();
    // A failed lookup gives an empty path, which is not absolute either, so it ends here too.
    if (!exe.is_absolute()) {
        return "/usr/share" / folderName;
    }
    // Dropping the program's name and then its folder turns /opt/x/bin/app into
    // /opt/x/share/<resource folder>. A test program at build/tests/t reaches build/share the same
    // way.
    const std::filesystem::path installed = (exe.parent_path().parent_path() / "share" / folderName).lexically_normal();
    const std::filesystem::path besideProgram = exe.parent_path() / "share" / folderName;
    std::error_code error;
    for (const std::filesystem::path& folder : {installed, besideProgram}) {
        if (std::filesystem::is_directory(folder, error)) {
            return folder;
        }
    }
    // Nothing there: the installed place, which reads as empty, rather than anything outside the program's tree.
    return installed;
}

namespace {

[[nodiscard]] std::filesystem::path comparable(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

} // namespace

bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Whole components are compared: against /a, /a/b gives "b" and /a gives ".", both accepted,
    // while /ab gives "../ab" and is refused. An empty result means that no relative path exists
    // between the two.
    const std::filesystem::path relative = comparable(path).lexically_relative(comparable(folder));
    return !relative.empty() && *relative.begin() != "..";
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    // Two hard links to one file are the same here, though their resolved names differ.
    const bool same = std::filesystem::equivalent(a, b, error);
    if (!error) {
        return same;
    }
    // Neither exists (or one cannot be looked at): where the names lead decides.
    return comparable(a) == comparable(b);
}

} // namespace VornPaths
