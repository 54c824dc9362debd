#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioToolsSupport.h"
#include "kelo/core/models/KeloSettings.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/system/VornFileDialogs.h"

#include <QtCore/QObject>

// The studio's settings and its ways out: the settings and the language (kept in the context for every part to
// read, written only here), the callbacks the application sets, the command-line link, the sibling apps, web
// addresses and the file choosers. Calls no other part: a part that needs to hear of a save listens to
// `settingsSaved`, and the vault files hand in the paths a save writes (setSavedVaultPaths).
class KeloStudioSettingsAndLinks final : public QObject {
    Q_OBJECT

public:
    using Path = KeloStudioContext::Path;

    explicit KeloStudioSettingsAndLinks(KeloStudioContext& context, QObject* parent = nullptr);

    // ---- Published: the settings and their language.
    [[nodiscard]] const KeloSettings& settings() const noexcept { return m_context.settings(); }
    void setSettings(KeloSettings settings);
    [[nodiscard]] VornLanguage language() const noexcept { return m_context.language(); }
    // Writes the settings in the background; the active vault and recent list go with them once there is a
    // vault in the active file.
    void persistSettings();
    void setLanguage(VornLanguage language);
    // What the start found wrong with the settings file, said in the current language, and whether a save has set
    // it aside since; none when it read well.
    [[nodiscard]] std::optional<std::string> settingsReadNotice() const;
    // A pair of texts resolved in the current `language`.
    [[nodiscard]] std::string t(std::string_view en, std::string_view tr) const;

    // ---- Callbacks, set by the application after creation.
    void setOnHideDockIconChanged(std::function<void(bool)> callback) { m_onHideDockIconChanged = std::move(callback); }
    void setOnOpenStudioRequested(std::function<void()> callback) { m_onOpenStudioRequested = std::move(callback); }
    void setOnToggleQuickSearchHUD(std::function<void()> callback) { m_onToggleQuickSearchHUD = std::move(callback); }
    [[nodiscard]] const std::function<void(bool)>& onHideDockIconChanged() const noexcept
    {
        return m_onHideDockIconChanged;
    }
    [[nodiscard]] const std::function<void()>& onOpenStudioRequested() const noexcept
    {
        return m_onOpenStudioRequested;
    }
    [[nodiscard]] const std::function<void()>& onToggleQuickSearchHUD() const noexcept
    {
        return m_onToggleQuickSearchHUD;
    }

    // ---- Command-line link and sibling apps.
    [[nodiscard]] static Path cliSymlinkURL();
    [[nodiscard]] bool isCLISymlinkInstalled() const;
    void installOrRepairCLISymlink();
    void openInVornQuery(const VaultItem& item);
    void openInVornShell(const VaultItem& item);

    // A web address of an item opened in the browser (http and https only, through the opener port; false when
    // refused or nothing opened it).
    bool openWebURL(std::string_view url);
    // The one way the screens ask the user for a file or folder to open, or for where to save one: none when
    // cancelled or without panels.
    [[nodiscard]] std::optional<Path> chooseFileToOpen(const VornFileDialogs::OpenRequest& request);
    [[nodiscard]] std::optional<Path> chooseFileToSave(const VornFileDialogs::SaveRequest& request);

signals:
    void settingsChanged();
    void languageChanged();
    // After every persistSettings, once the snapshot is handed to the writer.
    void settingsSaved();
    // A save set the unreadable settings file aside: the notice says so from now on.
    void settingsReadNoticeChanged();

private:
    friend class KeloStudioViewModel;
    friend class KeloStudioVaultFiles;

    // The active vault and the recent list as a save writes them.
    struct SavedVaultPaths {
        Path activeVault;
        std::vector<Path> recentVaults;
    };

    // Loads the settings; a language the user never chose explicitly follows the system.
    void loadSettings();
    void publishLanguage(VornLanguage language);
    // A failed save, back on this thread: the first one the user has not heard of yet becomes an error toast.
    void reportSaveFailure();
    // Set by the vault files whenever the active file, its vault or the recent list changes: none while the active
    // file holds no vault yet, so the saved paths stay those of the last real one.
    void setSavedVaultPaths(std::optional<SavedVaultPaths> paths) { m_savedVaultPaths = std::move(paths); }
    [[nodiscard]] KeloCommandLineLink commandLineLink() const;

    KeloStudioContext& m_context;
    std::optional<SavedVaultPaths> m_savedVaultPaths;
    KeloSettingsStore::Problem m_readProblem = KeloSettingsStore::Problem::none;
    // The name a save gave the unreadable file when it set it aside; empty until then.
    std::string m_setAsideName;
    // The user has been told the settings cannot be kept: later failed saves go to the log only.
    bool m_saveProblemTold = false;
    std::function<void(bool)> m_onHideDockIconChanged;
    std::function<void()> m_onOpenStudioRequested;
    std::function<void()> m_onToggleQuickSearchHUD;
};
