#pragma once

#include <cstddef>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/core/models/VaultItem.h"

#include <QtCore/QObject>

class KeloStudioDocumentAccess;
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
                         KeloStudioSession& session, KeloStudioItems& items, KeloStudioDocumentAccess& documentAccess,
                         QObject* parent = nullptr);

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

    // The folder to name beside a vault file's name: none for a file in the default vault folder, else the file's
    // folder, the home folder written as "~".
    [[nodiscard]] std::optional<Path> folderToShowBeside(const Path& vault) const;

    // The active vault first, then the given paths in order; each standardised, duplicates and empty paths
    // dropped, at most eight.
    [[nodiscard]] static std::vector<Path> normalizeRecentVaultURLs(const std::vector<std::string>& paths,
                                                                    const Path& including);
    // Puts `url` first in the recent list and makes it the saved active vault, saving the settings when either
    // changed. Called when a vault opens there (unlock, create or recovery).
    void recordRecentVault(const Path& url);
    // Locks as a lock the user asked for (asking about the editor's draft and a change no write can take), then
    // makes `url` the active vault file and probes it; nothing when the user stays. The saved active vault and
    // the recent list change only once a vault opens there.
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
    // The switch once the session is locked.
    void makeActive(const Path& url);
    friend class KeloStudioViewModel;

    // The saved active vault or the store's default, probed, and the recent list from the settings.
    void chooseActiveVault(const std::vector<std::string>& recentPaths,
                           const std::optional<std::string>& savedActiveVault);
    // Hands the settings the paths their next save writes.
    void updateSavedVaultPaths();
    // Once per vault file and run: an error toast and a log line when other users can rename or delete it.
    void warnIfOthersCanReplace(const Path& vault);

    KeloStudioContext& m_context;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    KeloStudioSession& m_session;
    KeloStudioItems& m_items;
    KeloStudioDocumentAccess& m_documentAccess;
    std::vector<Path> m_recentVaultURLs;
    // The vault a settings save names as active: the last one that opened, or the one the program started on
    // when a vault was there. None: a save keeps the stored one.
    std::optional<Path> m_savedActiveVault;
    std::set<std::string> m_warnedOpenVaults;
    bool m_vaultExists = false;
    bool m_showImportExportSheet = false;
};
