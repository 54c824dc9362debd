/*
 * Records a file's path, device and inode, and later tells whether the path still leads to the
 * same file. Creating standardises the path before examining it, and resolving examines the stored
 * path again and compares both numbers. A mismatch still gives the path, marked stale. Writing and
 * reading JSON share one field table, so their keys cannot drift apart.
 */
#include "vornkit/bookmarks/VornSecurityBookmark.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "vornkit/json/VornJsonFields.h"

namespace {

const auto& bookmarkFields()
{
    using VornJsonFields::field;
    using S = VornSecurityBookmark;
    static const auto table = VornJsonFields::table<S>("bookmark", field("path", &S::path),
                                                       field("device", &S::device), field("inode", &S::inode));
    return table;
}

} // namespace

std::filesystem::path VornSecurityBookmark::standardizedPath(const std::filesystem::path& path)
{
    // A relative path is completed from the current directory: in "/a", "b/../c/" becomes "/a/c/"
    // and then "/a/c". The root "/" has no relative part and is left as it is.
    std::filesystem::path normal = std::filesystem::absolute(path).lexically_normal();
    // "/a/b/" and "/a/b" name one file; keep one key for it.
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

VornSecurityBookmark VornSecurityBookmark::create(const std::filesystem::path& path)
{
    const std::filesystem::path standardized = standardizedPath(path);
    struct stat info {};
    // stat follows symbolic links, so the numbers are those of the target while the path remains
    // the link's.
    if (::stat(standardized.c_str(), &info) != 0) {
        throw std::filesystem::filesystem_error("cannot bookmark", standardized,
                                                std::error_code(errno, std::generic_category()));
    }
    return VornSecurityBookmark{standardized, static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<VornSecurityBookmark::Resolution> VornSecurityBookmark::resolve() const
{
    struct stat info {};
    // The path is checked before stat because a stored relative one would depend on the current
    // directory. Any stat failure gives no result, also a denied one.
    if (path.empty() || !path.is_absolute() || ::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Both numbers are needed, since an inode number is unique only within its device.
    const bool sameFile = static_cast<std::uint64_t>(info.st_dev) == device &&
                          static_cast<std::uint64_t>(info.st_ino) == inode;
    return Resolution{path, !sameFile};
}

void to_json(nlohmann::json& json, const VornSecurityBookmark& bookmark)
{
    json = VornJsonFields::write(bookmark, bookmarkFields());
}

void from_json(const nlohmann::json& json, VornSecurityBookmark& bookmark)
{
    bookmark = VornJsonFields::read(json, bookmarkFields());
}
