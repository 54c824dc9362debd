/*
 * Answers each text request by trying sources in a fixed order and returning the first hit, with
 * the English text as the last resort. Catalogs are built on demand: catalog() looks in the cache,
 * and on a miss loadCatalogFromDisk merges every pack file for the code found in
 * candidateDirectories(). One mutex guards the overrides, the cache and the registered folders.
 * Methods take it for themselves and it is not recursive, so none of them may call another locking
 * method while holding it.
 */
#include "vornkit/localization/VornLocalizationStore.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "vornkit/compression/VornLZFSEError.h"
#include "vornkit/core/VornApplicationIdentity.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/localization/VornLocalizationPackFile.h"
#include "vornkit/logging/VornAppLogger.h"

namespace {

void reportSkippedPack(const std::filesystem::path& file, std::string_view reason)
{
    // Texts are resolved from anywhere, Qt slots included: reporting must never throw in turn.
    try {
        VornAppLogger::shared(VornApplicationIdentity::current().name)
            ->warn("Skipped language pack " + file.string() + ": " + std::string(reason), "localization");
    } catch (...) {
    }
}

void mergeInto(VornStringMap& target, VornStringMap&& source)
{
    // Keys in a map are const and have to be copied; only the values can be moved. An entry
    // already in `target` is replaced.
    for (auto& [key, value] : source) {
        target.insert_or_assign(key, std::move(value));
    }
}

} // namespace

VornLocalizationStore& VornLocalizationStore::shared()
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static VornLocalizationStore store;
    return store;
}

VornLocalizationStore::VornLocalizationStore(std::vector<std::filesystem::path> searchDirectories)
    : m_extraSearchDirectories(std::move(searchDirectories))
{
}

std::string VornLocalizationStore::string(std::string_view key, std::string_view en, std::string_view tr,
                                          VornLanguage language)
{
    return resolve(key, en, tr, language);
}

std::string VornLocalizationStore::resolve(std::optional<std::string_view> key, std::string_view en,
                                           std::string_view tr, VornLanguage language)
{
    // Checked before the language, so an override replaces the built-in English and Turkish texts
    // as well.
    if (auto overridden = overrideFor(key, en)) {
        return std::move(*overridden);
    }
    if (language == VornLanguage::en) {
        return std::string(en);
    }
    if (language == VornLanguage::tr) {
        // A call site without a Turkish text passes an empty one and gets English.
        return std::string(tr.empty() ? en : tr);
    }
    if (auto translated = catalog(language)->lookup(key, en)) {
        return std::move(*translated);
    }
    // Only one step up is tried: the parent's own parent is not consulted.
    if (const auto parent = fallbackParent(language)) {
        if (auto translated = catalog(*parent)->lookup(key, en)) {
            return std::move(*translated);
        }
    }
    return std::string(en);
}

std::optional<std::string> VornLocalizationStore::overrideFor(std::optional<std::string_view> key,
                                                              std::string_view en) const
{
    // Held until the return value has been copied, since another thread may replace the map right
    // afterwards.
    const std::lock_guard lock(m_lock);
    if (m_customOverrides.empty()) {
        return std::nullopt;
    }
    // The key is more specific than the English text, so it is tried first. An override with an
    // empty value counts as absent in both lookups, and resolution goes on to the next source.
    if (key) {
        if (const auto found = m_customOverrides.find(*key); found != m_customOverrides.end() && !found->second.empty()) {
            return found->second;
        }
    }
    if (const auto found = m_customOverrides.find(en); found != m_customOverrides.end() && !found->second.empty()) {
        return found->second;
    }
    return std::nullopt;
}

void VornLocalizationStore::preloadIfNeeded(VornLanguage language)
{
    // These two are answered from the call site's texts, so loading a catalog for them would be
    // wasted work.
    if (language == VornLanguage::en || language == VornLanguage::tr) {
        return;
    }
    (void)catalog(language);
}

std::shared_ptr<const LoadedLanguageCatalog> VornLocalizationStore::catalog(VornLanguage language)
{
    const std::string code(rawValue(language));
    {
        // The inner scope releases the lock before the disk is read; loadCatalogFromDisk locks
        // again through candidateDirectories() and would deadlock otherwise.
        const std::lock_guard lock(m_lock);
        if (const auto found = m_loadedCatalogs.find(code); found != m_loadedCatalogs.end()) {
            return found->second;
        }
    }
    // Built without the lock: a slow disk must not hold up other resolutions. Two threads missing the same
    // language both build it from the same files; the later store wins.
    auto loaded = std::make_shared<const LoadedLanguageCatalog>(loadCatalogFromDisk(code));
    const std::lock_guard lock(m_lock);
    m_loadedCatalogs.insert_or_assign(code, loaded);
    // The caller shares ownership, so a lookup in progress keeps its catalog alive even if the
    // cache is cleared meanwhile.
    return loaded;
}

void VornLocalizationStore::registerSearchDirectory(const std::filesystem::path& directory)
{
    const std::lock_guard lock(m_lock);
    const bool listed = std::find(m_extraSearchDirectories.begin(), m_extraSearchDirectories.end(), directory) !=
                        m_extraSearchDirectories.end();
    if (!listed) {
        m_extraSearchDirectories.insert(m_extraSearchDirectories.begin(), directory);
    }
    // Cached catalogs were merged from the previous folder list. Clearing also when the folder was
    // listed already lets newly added files in it be found.
    m_loadedCatalogs.clear();
}

void VornLocalizationStore::loadJSONPack(const std::filesystem::path& file)
{
    // Reading and decoding can throw and can be slow, so both finish before the lock is taken and
    // the overrides are swapped in one step.
    const std::vector<std::uint8_t> json = VornLocalizationPackFile::readJSONBytes(file);
    VornStringMap overrides = VornLocalizationPackFile::decodeOverrides(json);
    const std::lock_guard lock(m_lock);
    m_customOverrides = std::move(overrides);
}

void VornLocalizationStore::clearCustomPack()
{
    const std::lock_guard lock(m_lock);
    m_customOverrides.clear();
}

void VornLocalizationStore::reloadCatalogs()
{
    const std::lock_guard lock(m_lock);
    m_loadedCatalogs.clear();
}

std::filesystem::path VornLocalizationStore::sharedSuiteLocalizationsDirectory()
{
    return VornPaths::dataHome() / "ZarquelOn" / "Localizations";
}

std::filesystem::path VornLocalizationStore::customLanguagePacksDirectory()
{
    return sharedSuiteLocalizationsDirectory() / "Custom";
}

std::vector<std::filesystem::path> VornLocalizationStore::candidateDirectories() const
{
    std::vector<std::filesystem::path> folders;
    {
        // Only the copy needs the lock; the path work below uses the local list.
        const std::lock_guard lock(m_lock);
        folders = m_extraSearchDirectories;
    }
    folders.push_back(customLanguagePacksDirectory());
    const std::filesystem::path resources = VornPaths::resourceDirectory();
    // With an empty resource path the joined folder would be the relative "Localizations",
    // searched in the current working directory.
    if (!resources.empty()) {
        folders.push_back(resources / "Localizations");
    }
    folders.push_back(sharedSuiteLocalizationsDirectory());
#ifdef VORNKELO_DEV_PACK_DIR
    folders.emplace_back(VORNKELO_DEV_PACK_DIR);
#endif
    // A folder listed twice (the development folder is the resource folder in a build tree) is read once, at
    // its most preferred place.
    std::vector<std::filesystem::path> unique;
    for (auto& folder : folders) {
        // The comparison is on the spelling alone: "packs/./de" and "packs/de" count as one
        // folder, while a symbolic link and its target stay two.
        const std::filesystem::path normal = folder.lexically_normal();
        if (std::find(unique.begin(), unique.end(), normal) == unique.end()) {
            unique.push_back(normal);
        }
    }
    return unique;
}

LoadedLanguageCatalog VornLocalizationStore::loadCatalogFromDisk(std::string_view code) const
{
    // Counts every build, including one that finds no pack. The counter is atomic because this
    // runs without the lock, possibly on several threads.
    ++m_catalogLoads;
    VornStringMap strings;
    VornStringMap templates;
    const std::vector<std::filesystem::path> folders = candidateDirectories();
    // Least preferred first, so that later (more preferred) files overwrite earlier ones key by key; within a
    // folder the plain file overrides the compressed one.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        for (const char* suffix : {".json.lzfse", ".json"}) {
            const std::filesystem::path file = *folder / (std::string(code) + suffix);
            std::error_code error;
            // The overload with an error code does not throw for a folder that cannot be examined;
            // the file then counts as missing.
            if (!std::filesystem::exists(file, error)) {
                continue;
            }
            // A damaged or unreadable pack contributes nothing; the rest still loads.
            try {
                const std::vector<std::uint8_t> json = VornLocalizationPackFile::readJSONBytes(file);
                // Merging starts only after the whole file has been decoded, so a file that fails
                // to decode leaves no partial entries behind.
                if (auto entries = VornLocalizationPackFile::decodeCatalogEntries(json)) {
                    mergeInto(strings, std::move(entries->strings));
                    mergeInto(templates, std::move(entries->templates));
                } else {
                    reportSkippedPack(file, "not a language pack");
                }
            } catch (const std::exception& error) {
                reportSkippedPack(file, error.what());
            }
        }
    }
    if (strings.empty() && templates.empty()) {
        // catalog() caches this empty result too, so a language without packs does not search the
        // disk on every lookup.
        return LoadedLanguageCatalog::empty();
    }
    return LoadedLanguageCatalog::make(std::move(strings), templates);
}
