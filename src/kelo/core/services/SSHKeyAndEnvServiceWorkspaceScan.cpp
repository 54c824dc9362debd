/*
 * Walks folders depth first through open descriptors and reports the .env files that parse to at
 * least one entry. One Walk visits all the roots in turn, so the limit on findings and the set of
 * visited files hold across them. A candidate passes a name test and a size test, then
 * readCandidate confirms that the opened file is the one listed, and examine parses it and records
 * key names but no values. Sorting comes last, so a full list holds the findings met first, not
 * those with the most secrets.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace SSHKeyAndEnvService {
namespace {

bool isSkippedFolderName(std::string_view name)
{
    return std::find(std::begin(skippedWorkspaceFolderNames), std::end(skippedWorkspaceFolderNames), name) !=
           std::end(skippedWorkspaceFolderNames);
}

std::optional<std::chrono::system_clock::time_point> modificationDate(const struct stat& info)
{
    const auto sinceEpoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    // The clock's tick may be coarser than a nanosecond, and such a conversion has to be explicit;
    // the cast drops the remainder.
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

// The file's text when it is still the regular file that was listed, within the size window, and UTF-8.
std::optional<std::string> readCandidate(int folderFd, const std::string& name, const struct stat& listed)
{
    // O_NOFOLLOW and O_NONBLOCK: a file swapped for a link or a FIFO since the listing is neither followed
    // nor waited on.
    VornFileDescriptor fd(::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.isOpen()) {
        return std::nullopt;
    }
    struct stat opened {};
    // Device and inode together identify a file, so another file put under the same name between
    // fstatat and openat is refused.
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != listed.st_dev ||
        opened.st_ino != listed.st_ino) {
        return std::nullopt;
    }
    std::string text;
    // One byte more than the limit: if 512001 bytes can be read, the file is too large, whatever
    // size was listed.
    text.resize(static_cast<std::size_t>(maximumEnvFileBytes) + 1);
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + filled, text.size() - filled);
        if (got < 0) {
            // A signal interrupted the read before any data came; the same read is tried again.
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // A file that grew past the window since the listing is skipped like one that was too large.
    if (filled == 0 || filled > maximumEnvFileBytes) {
        return std::nullopt;
    }
    // Cuts off the zero bytes that the first resize put after the data.
    text.resize(filled);
    if (!VornUtf8::isValid(text)) {
        return std::nullopt;
    }
    return text;
}

// The path as text to show: folder and file names may hold bytes that are not UTF-8.
std::string displayPathFor(const std::filesystem::path& file, const std::string& home)
{
    const std::string path = file.string();
    // Only a whole leading folder is shortened: /home/ann2 is not under /home/ann.
    if (!home.empty() && home != "/" && path.starts_with(home) &&
        (path.size() == home.size() || path[home.size()] == '/')) {
        // With home /home/ann, the path /home/ann/Code/.env becomes ~/Code/.env.
        return VornUtf8::repaired("~" + path.substr(home.size()));
    }
    return VornUtf8::repaired(path);
}

// The state of one scan. Entries are looked up relative to their parent's open descriptor, so
// renaming a folder during the walk does not lead it elsewhere; the path is carried along only for
// the findings.
class Walk {
public:
    Walk(int maxDepth, std::size_t maxFindings, std::string home)
        : m_maxDepth(maxDepth), m_maxFindings(maxFindings), m_home(std::move(home))
    {
    }

    void walkRoot(const std::filesystem::path& root)
    {
        // The root itself may be a link the user made; what lies below it is never followed.
        VornFileDescriptor fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.isOpen()) {
            walkFolder(fd.get(), root, 0);
        }
    }

    // Moves the list out, so it is called once, after the last root.
    [[nodiscard]] std::vector<ExposedEnvFileFinding> takeFindings() { return std::move(m_findings); }

private:
    // With a limit of 0 this is true from the start and no folder is listed.
    [[nodiscard]] bool isFull() const { return m_findings.size() >= m_maxFindings; }

    void walkFolder(int folderFd, const std::filesystem::path& folder, int depth)
    {
        // A maxDepth of 0 reads only the files directly in a root; a negative one reads nothing.
        if (depth > m_maxDepth || isFull()) {
            return;
        }
        for (const std::string& name : listNames(folderFd)) {
            // Checked for every name, because the folder just walked may have filled the list.
            if (isFull()) {
                return;
            }
            struct stat info {};
            if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISLNK(info.st_mode)) {
                continue;
            }
            const std::filesystem::path path = folder / name;
            if (S_ISDIR(info.st_mode)) {
                // Stopping here saves opening folders that the depth check would turn away: with
                // maxDepth 1, a root's subfolders are read but theirs are not opened.
                if (isSkippedFolderName(name) || depth >= m_maxDepth) {
                    continue;
                }
                // O_NOFOLLOW makes the open fail if the folder was replaced by a link after
                // fstatat. The descriptor stays open during the recursion, so a walk holds one for
                // each level it is in.
                VornFileDescriptor child(
                    ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (child.isOpen()) {
                    walkFolder(child.get(), path, depth + 1);
                }
                // A folder ends here even if it is named ".env", so it never reaches the file
                // tests.
                continue;
            }
            if (!isEnvFileCandidateName(name)) {
                continue;
            }
            // The same file reached through two roots (or two names) is reported once.
            if (!m_visited.insert({info.st_dev, info.st_ino}).second) {
                continue;
            }
            // The file is already marked as visited, so one that fails here or later is not tried
            // again under another name. Testing for sizes of 0 or less first keeps a negative size
            // out of the unsigned cast.
            if (!S_ISREG(info.st_mode) || info.st_size <= 0 ||
                static_cast<std::uint64_t>(info.st_size) > maximumEnvFileBytes) {
                continue;
            }
            const std::optional<std::string> text = readCandidate(folderFd, name, info);
            if (!text) {
                continue;
            }
            examine(path, *text, info);
        }
    }

    void examine(const std::filesystem::path& path, const std::string& text, const struct stat& info)
    {
        const std::vector<EnvEntry> entries = ImportExportEngine::parseDotEnvLines(text);
        // A file without entries is no finding and takes no place in the limit.
        if (entries.empty()) {
            return;
        }
        std::vector<std::string> secretKeyNames;
        for (const EnvEntry& entry : entries) {
            // Only the list of names stops at six; the entry count passed on below still covers
            // the whole file.
            if (secretKeyNames.size() == maximumListedSecretKeyNames) {
                break;
            }
            // A secret name with an empty value exposes nothing and is not listed.
            if (entry.isSecret && !entry.value.empty()) {
                secretKeyNames.push_back(entry.key);
            }
        }
        m_findings.push_back(ExposedEnvFileFinding::make(path, displayPathFor(path, m_home),
                                                         static_cast<std::int64_t>(entries.size()),
                                                         std::move(secretKeyNames), modificationDate(info)));
    }

    // Every entry name but "." and "..", hidden ones included, in byte order so that walks repeat exactly.
    static std::vector<std::string> listNames(int folderFd)
    {
        std::vector<std::string> names;
        // fdopendir takes over its descriptor and closedir closes it, so it gets a duplicate and
        // folderFd stays open for the caller's fstatat and openat. The two share one read
        // position, hence the rewind before reading.
        const int listingFd = ::dup(folderFd);
        if (listingFd < 0) {
            return names;
        }
        DIR* folder = ::fdopendir(listingFd);
        if (folder == nullptr) {
            ::close(listingFd);
            return names;
        }
        ::rewinddir(folder);
        // A null entry means the end or an error; either way the names read so far are used.
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
        }
        ::closedir(folder);
        std::sort(names.begin(), names.end());
        return names;
    }

    int m_maxDepth;
    std::size_t m_maxFindings;
    // Has no trailing slash, except when it is "/" itself; displayPathFor relies on this.
    std::string m_home;
    std::vector<ExposedEnvFileFinding> m_findings;
    // Inode numbers are unique only within one file system, so the device is part of the key.
    std::set<std::pair<dev_t, ino_t>> m_visited;
};

} // namespace

std::vector<std::filesystem::path> defaultWorkspaceRoots()
{
    const std::filesystem::path home = VornPaths::homeDirectory();
    std::vector<std::filesystem::path> roots;
    for (std::string_view name : defaultWorkspaceRootNames) {
        std::filesystem::path candidate = home / name;
        std::error_code error;
        // Something other than a folder also passes here; O_DIRECTORY in walkRoot then refuses it.
        if (std::filesystem::exists(candidate, error)) {
            roots.push_back(std::move(candidate));
        }
    }
    return roots;
}

bool isEnvFileCandidateName(std::string_view fileName)
{
    const std::string lower = VornPlainText::asciiLower(fileName);
    if (lower == ".env") {
        return true;
    }
    // The dot after "env" is required: ".env.local" matches, ".environment" does not, and
    // ".ENV.Example" is excluded once lower-cased.
    return lower.starts_with(".env.") &&
           std::find(std::begin(excludedEnvFileNames), std::end(excludedEnvFileNames), lower) ==
               std::end(excludedEnvFileNames);
}

std::vector<ExposedEnvFileFinding> scanWorkspaceForExposedEnvFiles(
    const std::optional<std::vector<std::filesystem::path>>& roots, int maxDepth, std::size_t maxFindings)
{
    // Only an absent list selects the default roots; a list that is present but empty scans
    // nothing.
    const std::vector<std::filesystem::path> resolved = roots ? *roots : defaultWorkspaceRoots();
    std::string home = VornPaths::homeDirectory().lexically_normal().string();
    // lexically_normal keeps a trailing slash. With "/home/ann/" as prefix, displayPathFor would
    // look for the separator one character too late and shorten nothing.
    while (home.size() > 1 && home.ends_with('/')) {
        home.pop_back();
    }
    Walk walk(maxDepth, maxFindings, std::move(home));
    for (const std::filesystem::path& root : resolved) {
        walk.walkRoot(root);
    }
    std::vector<ExposedEnvFileFinding> findings = walk.takeFindings();
    // The stable sort keeps walk order among equals. It compares the capped lists, so files with
    // six or more secrets rank alike.
    std::stable_sort(findings.begin(), findings.end(), [](const ExposedEnvFileFinding& a, const ExposedEnvFileFinding& b) {
        return a.secretKeyNames.size() > b.secretKeyNames.size();
    });
    return findings;
}

} // namespace SSHKeyAndEnvService
