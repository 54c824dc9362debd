/*
 * Stores bookmarks as one JSON object and handles it as a whole: each operation takes a copy
 * through storedMap, and saving and removing write the changed copy back. storedMap takes no lock
 * itself, so its callers must hold m_lock. As a malformed value reads as empty, the next save or
 * removal replaces it.
 */
#include "vornkit/bookmarks/VornSecurityBookmarkStore.h"

#include <algorithm>
#include <system_error>

#include "vornkit/bookmarks/VornSecurityBookmark.h"
#include "vornkit/json/VornJson.h"

VornSecurityBookmarkStore::VornSecurityBookmarkStore(std::string storageKey, VornUserDefaults defaults)
    : m_storageKey(std::move(storageKey)), m_defaults(std::move(defaults))
{
}

nlohmann::json VornSecurityBookmarkStore::storedMap() const
{
    const auto stored = m_defaults.value(m_storageKey);
    if (!stored || !stored->is_object()) {
        return nlohmann::json::object();
    }
    // Every entry is converted once as a test, so resolveAllBookmarks can convert them again
    // without handling errors.
    for (const auto& [path, value] : stored->items()) {
        try {
            (void)value.get<VornSecurityBookmark>();
        } catch (const VornJson::Error&) {
            return nlohmann::json::object();
        }
    }
    return *stored;
}

void VornSecurityBookmarkStore::saveBookmark(const std::filesystem::path& path)
{
    // Examining the file and the trial dump come before the lock and the write, so a failure in
    // either leaves the stored map untouched.
    const VornSecurityBookmark bookmark = VornSecurityBookmark::create(path);
    nlohmann::json entry = bookmark;
    try {
        (void)entry.dump();
    } catch (const nlohmann::json::type_error&) {
        // The defaults file is UTF-8 JSON; a path that is not UTF-8 cannot be kept in it.
        throw std::filesystem::filesystem_error("cannot bookmark a path that is not UTF-8", bookmark.path,
                                                std::make_error_code(std::errc::illegal_byte_sequence));
    }
    const std::lock_guard guard(m_lock);
    nlohmann::json map = storedMap();
    // The key is the bookmark's own standardised path, which is why saving "/a/b/" after "/a/b"
    // replaces the entry.
    map[bookmark.path.string()] = std::move(entry);
    m_defaults.setValue(m_storageKey, std::move(map));
}

std::vector<std::filesystem::path> VornSecurityBookmarkStore::resolveAllBookmarks() const
{
    nlohmann::json map;
    {
        // The lock covers only the copy. Resolving examines files, which can be slow, and other
        // threads can save or remove meanwhile without affecting this result.
        const std::lock_guard guard(m_lock);
        map = storedMap();
    }
    std::vector<std::filesystem::path> resolved;
    for (const auto& [key, value] : map.items()) {
        if (const auto resolution = value.get<VornSecurityBookmark>().resolve()) {
            resolved.push_back(resolution->path);
        }
    }
    std::stable_sort(resolved.begin(), resolved.end(), [](const auto& a, const auto& b) {
        return a.native() < b.native();
    });
    return resolved;
}

void VornSecurityBookmarkStore::removeBookmark(std::string_view path)
{
    const std::lock_guard guard(m_lock);
    nlohmann::json map = storedMap();
    map.erase(std::string(path));
    m_defaults.setValue(m_storageKey, std::move(map));
}
