#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/core/models/VaultItem.h"

#include <QtCore/QObject>

class KeloStudioItems;
class KeloStudioSession;
class KeloStudioSettingsAndLinks;

// The studio's vault files: the active vault and whether it holds a vault yet, the recent list, switching
// between files, the open and create panels, and what goes in and out of the open vault as files (imported
// items, .env exports, encrypted backups).
//
// Calls the session, the items and the settings; listens to the session for the files it opens and for its lock.
// The active file is the session's own (KeloStudioSession::vaultURL), chosen and published here.
class KeloStudioVaultFiles final : public QObject {
    Q_OBJECT

public:
    using Path = KeloStudioContext::Path;

    // How many vault files the recent list keeps.
    static constexpr std::size_t maximumRecentVaults = 8;

    KeloStudioVaultFiles(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                         KeloStudioSession& session, KeloStudioItems& items, QObject* parent = nullptr);

    // The program's clock and random source, which an import stamps its items with.
    [[nodiscard]] const VornClock& clock() const noexcept;
    [[nodiscard]] VornRandomSource& randomSource() const noexcept;

    // ---- Published fields.
    [[nodiscard]] const Path& activeVaultURL() const noexcept;
    void setActiveVaultURL(Path url);
    [[nodiscard]] const std::vector<Path>& recentVaultURLs() const noexcept { return m_recentVaultURLs; }
    void setRecentVaultURLs(std::vector<Path> urls);
    [[nodiscard]] bool vaultExists() const noexcept { return m_vaultExists; }
    void setVaultExists(bool value);
    [[nodiscard]] bool showImportExportSheet() const noexcept { return m_showImportExportSheet; }
    void setShowImportExportSheet(bool value);

    // The active vault first, then the given paths in order; each standardised, duplicates and empty paths
    // dropped, at most eight.
    [[nodiscard]] static std::vector<Path> normalizeRecentVaultURLs(const std::vector<std::string>& paths,
                                                                    const Path& including);
    // Puts `url` first in the recent list, saving the settings when the list or the saved active vault changed.
    void recordRecentVault(const Path& url);
    // Locks, then makes `url` the active vault file and probes it.
    void switchVaultFile(const Path& url);

    // ---- Panels, import, export and backups.
    void presentOpenVaultPanel();
    void presentCreateNewVaultFilePanel();
    void importItems(const std::vector<VaultItem>& items, std::string_view sourceLabel);
    void exportDotEnvFile(const VaultItem& item);
    void exportEncryptedBackup();

signals:
    void activeVaultURLChanged();
    void recentVaultURLsChanged();
    void vaultExistsChanged();
    void showImportExportSheetChanged();

private:
    friend class KeloStudioViewModel;

    // The saved active vault or the store's default, probed, and the recent list from the settings.
    void chooseActiveVault(const std::vector<std::string>& recentPaths,
                           const std::optional<std::string>& savedActiveVault);
    // Hands the settings the paths their next save writes.
    void updateSavedVaultPaths();

    KeloStudioContext& m_context;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    KeloStudioSession& m_session;
    KeloStudioItems& m_items;
    std::vector<Path> m_recentVaultURLs;
    bool m_vaultExists = false;
    bool m_showImportExportSheet = false;
};
