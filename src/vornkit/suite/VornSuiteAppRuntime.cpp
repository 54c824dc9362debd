/*
 * Answers from the file system whether a suite app is installed or running, and decides how to
 * bring it up. Installed means that a desktop entry exists in one of the application folders;
 * running means that a matching process is found under /proc. launch combines the two through
 * virtual calls, so a derived class can replace the checks as well as the actions.
 */
#include "vornkit/suite/VornSuiteAppRuntime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "vornkit/files/VornPaths.h"

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because the three-iterator std::equal would read past the end
    // of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

std::vector<std::filesystem::path> VornSuiteAppRuntime::applicationFolders()
{
    std::vector<std::filesystem::path> folders {VornPaths::dataHome() / "applications"};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An empty variable counts as unset, so both cases use the default list.
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= list.size()) {
        // Without a further colon, find returns npos and min cuts it to the list's length. For
        // "/a:/b" the entries end at 2 and 5; start then becomes 6, past the size, and the loop
        // stops.
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::filesystem::path entry = list.substr(start, end - start);
        // Skips relative entries and the empty ones that a doubled or trailing colon leaves.
        if (entry.is_absolute()) {
            folders.push_back(entry / "applications");
        }
        start = end + 1;
    }
    return folders;
}

std::optional<std::filesystem::path> VornSuiteAppRuntime::installedEntry(VornSuiteApp app) const
{
    const std::string name = VornSuiteApps::desktopEntryName(app);
    // The first hit wins, so an entry in the user's own data folder takes precedence over a
    // system-wide one.
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        const auto candidate = folder / name;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool VornSuiteAppRuntime::hasProcessNamed(VornSuiteApp app, const std::filesystem::path& procRoot)
{
    const std::string_view raw = VornSuiteApps::rawValue(app);
    const uid_t self = ::geteuid();
    std::error_code error;
    // The error-code forms keep the scan from throwing when the folder can't be opened or read on;
    // the loop then ends and the answer is false.
    for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
        const std::string pid = it->path().filename().string();
        // Process folders have all-digit names; this passes over others such as "self" or "sys".
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); })) {
            continue;
        }
        struct stat info {};
        // The owner of a process folder normally is the effective user of the process, so other
        // users' processes are left out. A process that has ended since the listing fails stat and
        // is skipped too.
        if (::stat(it->path().c_str(), &info) != 0 || info.st_uid != self) {
            continue;
        }
        std::error_code linkError;
        const auto exe = std::filesystem::read_symlink(it->path() / "exe", linkError);
        std::string base = linkError ? std::string() : exe.filename().string();
        if (base.empty()) {
            // Without access to the link, the kernel's short name (at most 15 bytes) is all there is.
            std::ifstream comm(it->path() / "comm");
            std::getline(comm, base);
        }
        if (equalsIgnoringCase(base, raw)) {
            return true;
        }
    }
    return false;
}

bool VornSuiteAppRuntime::isRunning(VornSuiteApp app) const
{
    return hasProcessNamed(app);
}

bool VornSuiteAppRuntime::activate(VornSuiteApp)
{
    return false;
}

bool VornSuiteAppRuntime::open(VornSuiteApp, const std::filesystem::path&, bool)
{
    return false;
}

bool VornSuiteAppRuntime::launch(VornSuiteApp app)
{
    // The result says that the app was running or had an entry, not that activate or open
    // succeeded. In this base class both of these return false and do nothing.
    if (isRunning(app)) {
        activate(app);
        return true;
    }
    const auto entry = installedEntry(app);
    if (!entry) {
        return false;
    }
    open(app, *entry, true);
    return true;
}
