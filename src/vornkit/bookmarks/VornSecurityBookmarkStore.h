#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vornkit/defaults/VornUserDefaults.h"

// Keeps bookmarks of files and folders the user chose, one per standardised path, under one key of a
// user-defaults domain, and turns them back into paths in a later run. The stored value is an object from path
// to bookmark; a value of any other shape, or holding any entry that is not a bookmark, counts as empty. Safe to
// share between threads: saving and removing hold the store's lock over the whole read, change and write.
class VornSecurityBookmarkStore {
public:
    VornSecurityBookmarkStore(std::string storageKey, VornUserDefaults defaults);

    // Bookmarks the file or folder, replacing an earlier bookmark of the same standardised path. Throws
    // std::filesystem::filesystem_error when it cannot be examined (nothing is stored then), and
    // VornPrivateFile::FileError when the defaults cannot be written.
    void saveBookmark(const std::filesystem::path& path);
    // The bookmarked paths that still exist, in ascending byte order of their texts. Bookmarks of paths that
    // are gone are left out and stay stored.
    [[nodiscard]] std::vector<std::filesystem::path> resolveAllBookmarks() const;
    // Removes the entry whose key equals `path` exactly (pass the standardised path saving used); the map is
    // written back also when nothing was removed.
    void removeBookmark(std::string_view path);

    // Runs `work` with access to `path`. Files here need no scoped access, so there is nothing to start or stop.
    template <typename Work>
    decltype(auto) withScopedAccess(const std::filesystem::path& /*path*/, Work&& work) const
    {
        return std::forward<Work>(work)();
    }

private:
    [[nodiscard]] nlohmann::json storedMap() const;

    std::string m_storageKey;
    VornUserDefaults m_defaults;
    mutable std::mutex m_lock;
};
