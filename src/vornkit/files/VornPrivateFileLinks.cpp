#include "vornkit/files/VornPrivateFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <system_error>

// Where a path's links lead, and who else can move the entries on the way there.

namespace VornPrivateFile {
namespace {

// The folder a link lies in, which a relative link is taken from.
std::filesystem::path linkFolder(const std::filesystem::path& link)
{
    const std::filesystem::path parent = link.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace

namespace {

// As many links as the kernel follows in one path.
constexpr int maximumLinksFollowed = 40;

// Whether others can rename, replace or delete the entries of this one folder (reached without a link).
bool entriesOpenToOthers(const std::filesystem::path& folder)
{
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    if (info.st_uid != ::getuid() && info.st_uid != 0) {
        return true;
    }
    // With the sticky bit, only a file's owner may rename or delete it.
    if ((info.st_mode & S_ISVTX) != 0) {
        return false;
    }
    return (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != ::getgid());
}

// What a link holds; none, with the system's reason in `reason`, when it cannot be read.
std::optional<std::filesystem::path> readLink(const std::filesystem::path& link, int& reason)
{
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (error) {
        reason = error.value();
        return std::nullopt;
    }
    return target;
}

} // namespace

std::filesystem::path followLinks(const std::filesystem::path& path)
{
    std::filesystem::path current = path;
    for (int followed = 0;; ++followed) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            const int reason = errno;
            if (followed == 0) {
                return current; // nothing there yet: the write creates it
            }
            // The link points at nothing (a folder not mounted, a file moved away): name what is missing.
            throw FileError(current, "follow link", reason);
        }
        if (!S_ISLNK(info.st_mode)) {
            return current;
        }
        if (followed == maximumLinksFollowed) {
            throw FileError(path, "follow link", ELOOP);
        }
        int reason = 0;
        const std::optional<std::filesystem::path> next = readLink(current, reason);
        if (!next.has_value()) {
            throw FileError(current, "follow link", reason);
        }
        // A relative link is taken from the folder that holds it.
        current = next->is_absolute() ? *next : linkFolder(current) / *next;
    }
}

std::optional<std::filesystem::path> folderOpenToOtherWriters(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path.empty() ? "." : path, error);
    if (error) {
        return std::nullopt;
    }
    // Resolved name by name as the system resolves it, so `current` is always a folder reached without a link
    // and every folder whose entries lead to `path` is looked at, from the root down.
    const std::filesystem::path names = absolute.relative_path();
    std::deque<std::filesystem::path> rest(names.begin(), names.end());
    std::filesystem::path current = absolute.root_path();
    int followed = 0;
    if (entriesOpenToOthers(current)) {
        return current;
    }
    while (!rest.empty()) {
        const std::filesystem::path name = rest.front();
        rest.pop_front();
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            current = current.parent_path(); // already looked at on the way down
            continue;
        }
        const std::filesystem::path next = current / name;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            return std::nullopt; // nothing further to look at
        }
        if (S_ISLNK(info.st_mode)) {
            int reason = 0;
            const std::optional<std::filesystem::path> target = readLink(next, reason);
            if (!target.has_value() || ++followed > maximumLinksFollowed) {
                return std::nullopt;
            }
            const std::filesystem::path linkNames = target->relative_path();
            rest.insert(rest.begin(), linkNames.begin(), linkNames.end());
            if (target->is_absolute()) {
                current = target->root_path();
            }
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            return std::nullopt; // the file at the end
        }
        current = next;
        if (entriesOpenToOthers(current)) {
            return current;
        }
    }
    return std::nullopt;
}

bool isOpenToOtherWriters(const std::filesystem::path& folder)
{
    return folderOpenToOtherWriters(folder).has_value();
}

} // namespace VornPrivateFile
