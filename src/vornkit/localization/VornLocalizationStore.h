#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/localization/LoadedLanguageCatalog.h"
#include "vornkit/language/VornLanguage.h"

// Resolves texts written at their call sites in English and Turkish: a custom override first, then the built-in
// English or Turkish text, then the language's pack catalog, then its fallback parent's catalog, then English.
// Keeps the overrides, one catalog per language code (loaded from the pack folders on first use) and the extra
// pack folders. Safe from any thread; its lock is held only for short map reads and writes, never while pack
// files are read, decompressed or decoded.
class VornLocalizationStore {
public:
    // The process-wide store that vornText uses, without extra folders.
    [[nodiscard]] static VornLocalizationStore& shared();

    // A separate store that also searches `searchDirectories` (most preferred first).
    explicit VornLocalizationStore(std::vector<std::filesystem::path> searchDirectories = {});
    VornLocalizationStore(const VornLocalizationStore&) = delete;
    VornLocalizationStore& operator=(const VornLocalizationStore&) = delete;

    [[nodiscard]] std::string string(std::string_view key, std::string_view en, std::string_view tr,
                                     VornLanguage language);
    [[nodiscard]] std::string resolve(std::optional<std::string_view> key, std::string_view en, std::string_view tr,
                                      VornLanguage language);

    // Loads the language's catalog now unless it is English, Turkish or already cached.
    void preloadIfNeeded(VornLanguage language);
    // Makes `directory` the most preferred pack folder (listed once) and empties the catalog cache.
    void registerSearchDirectory(const std::filesystem::path& directory);
    // Replaces the custom overrides with one file's texts (a flat map, or a pack's strings; ".lzfse" is
    // decompressed). On failure throws (VornPrivateFile::FileError, VornLZFSEError, VornJson::Error) and keeps
    // the previous overrides.
    void loadJSONPack(const std::filesystem::path& file);
    void clearCustomPack();
    // Empties the catalog cache; every language is read from disk again on next use.
    void reloadCatalogs();

    // The suite's shared pack folder (<data home>/ZarquelOn/Localizations) and its "Custom" subfolder.
    [[nodiscard]] static std::filesystem::path sharedSuiteLocalizationsDirectory();
    [[nodiscard]] static std::filesystem::path customLanguagePacksDirectory();

    // The pack folders, most preferred first, computed afresh: the registered folders (latest first), the custom
    // folder, the program's resources, the shared folder and, in development builds, the source tree's packs.
    [[nodiscard]] std::vector<std::filesystem::path> candidateDirectories() const;
    // How many catalogs this store has built from disk so far (a diagnostic for tests and logs).
    [[nodiscard]] std::uint64_t catalogLoadCount() const noexcept { return m_catalogLoads.load(); }

private:
    [[nodiscard]] std::shared_ptr<const LoadedLanguageCatalog> catalog(VornLanguage language);
    [[nodiscard]] LoadedLanguageCatalog loadCatalogFromDisk(std::string_view code) const;
    [[nodiscard]] std::optional<std::string> overrideFor(std::optional<std::string_view> key, std::string_view en) const;

    mutable std::mutex m_lock;
    VornStringMap m_customOverrides;
    std::unordered_map<std::string, std::shared_ptr<const LoadedLanguageCatalog>> m_loadedCatalogs;
    std::vector<std::filesystem::path> m_extraSearchDirectories;
    mutable std::atomic<std::uint64_t> m_catalogLoads {0};
};
