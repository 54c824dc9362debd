#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/app/viewmodels/KeloItemList.h"
#include "kelo/app/viewmodels/KeloSidebarDestination.h"
#include "kelo/app/viewmodels/KeloSortMode.h"
#include "kelo/app/viewmodels/KeloStudioPorts.h"
#include "kelo/app/viewmodels/KeloTaskHandle.h"
#include "kelo/app/viewmodels/KeloStudioToolsSupport.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"
#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/KeloSettings.h"
#include "kelo/core/models/SecretEnvironment.h"
#include "kelo/core/models/VaultAttachment.h"
#include "kelo/core/models/VaultDidezoriroReport.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/models/VaultItemKind.h"
#include "kelo/core/services/ClipboardBannerState.h"
#include "kelo/core/services/KeloSettingsStore.h"
#include "kelo/core/services/LocalSSHKeyFile.h"
#include "kelo/core/services/SSHAgentIdentity.h"
#include "kelo/core/services/SecureClipboardService.h"
#include "kelo/core/services/VaultBiometricUnlock.h"
#include "kelo/core/services/VaultPersistenceCoordinator.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/localization/VornLanguage.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/security/VornSecureBuffer.h"

#include <QtCore/QObject>
#include <QtCore/QThreadPool>

#include "kelo/app/viewmodels/KeloItemIndex.h"

// The application's one state object: the vault session, the lock state, the items and the lists derived from
// them, the selection, the settings, the timers, and every action the screens take. Lives on the thread that
// made it (the GUI thread) and is used only there; background work runs on its own thread pool and comes back
// through queued calls bound to this object, so nothing arrives after it is gone.
//
// Published fields: every assignment, also of an unchanged value, first emits `willChange()`, then stores the
// value, then emits the field's own `<field>Changed()`. `destination`, `environmentFilter`, `searchQuery` and
// `sortMode` also recompute the item list when the value really changes. Derived fields are assigned only by
// the list recomputation. The view model never throws towards a screen: failures become toasts, the lock
// screen's message or a result callback.
class KeloStudioViewModel final : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;
    using TimePoint = VornClock::TimePoint;
    // A sheet's answer: success, and a message on failure.
    using ResultCallback = std::function<void(bool success, std::optional<std::string> message)>;

    // How many vault files the recent list keeps, the trash's retention, and the idle check's rhythm.
    static constexpr std::size_t maximumRecentVaults = 8;
    static constexpr std::int64_t trashRetentionDays = 30;
    static constexpr std::chrono::milliseconds autoLockCheckInterval{15'000};
    static constexpr std::chrono::milliseconds toastLifetime{3'200};
    static constexpr std::string_view applicationName = "VornKelo";

    // Loads the settings and the language, chooses the active vault and starts locked. Both stores and the
    // ports' clock and random source are required (std::invalid_argument otherwise); nothing else can fail.
    KeloStudioViewModel(std::shared_ptr<VaultStore> vaultStore, std::shared_ptr<KeloSettingsStore> settingsStore,
                        KeloStudioPorts ports, QObject* parent = nullptr);
    // Releases what it holds; waits for background jobs already running. Does not lock (see
    // prepareForTermination); the session key zeroises itself when its last holder lets go.
    ~KeloStudioViewModel() override;

    KeloStudioViewModel(const KeloStudioViewModel&) = delete;
    KeloStudioViewModel& operator=(const KeloStudioViewModel&) = delete;

    // ---- Services (fields 1-5), kept for the object's whole life.
    [[nodiscard]] VaultStore& vaultStore() const noexcept { return *m_vaultStore; }
    [[nodiscard]] KeloSettingsStore& settingsStore() const noexcept { return *m_settingsStore; }
    [[nodiscard]] SecureClipboardService& clipboardService() const noexcept { return *m_clipboardService; }
    [[nodiscard]] VaultPersistenceCoordinator& persistenceCoordinator() const noexcept
    {
        return *m_persistenceCoordinator;
    }
    [[nodiscard]] const std::shared_ptr<VornAppLogger>& logger() const noexcept { return m_logger; }

    // ---- Published fields 6-19.
    [[nodiscard]] const KeloSettings& settings() const noexcept { return m_settings; }
    void setSettings(KeloSettings settings);
    [[nodiscard]] VornLanguage language() const noexcept { return m_language; }
    [[nodiscard]] const Path& activeVaultURL() const noexcept { return m_activeVaultURL; }
    void setActiveVaultURL(Path url);
    [[nodiscard]] const std::vector<Path>& recentVaultURLs() const noexcept { return m_recentVaultURLs; }
    void setRecentVaultURLs(std::vector<Path> urls);
    [[nodiscard]] bool vaultExists() const noexcept { return m_vaultExists; }
    void setVaultExists(bool value);
    [[nodiscard]] bool hasRecoveryKeyslot() const noexcept { return m_hasRecoveryKeyslot; }
    void setHasRecoveryKeyslot(bool value);
    [[nodiscard]] bool isUnlocked() const noexcept { return m_isUnlocked; }
    void setIsUnlocked(bool value);
    [[nodiscard]] bool isUnlocking() const noexcept { return m_isUnlocking; }
    void setIsUnlocking(bool value);
    [[nodiscard]] const std::optional<std::string>& lockErrorMessage() const noexcept { return m_lockErrorMessage; }
    void setLockErrorMessage(std::optional<std::string> message);
    [[nodiscard]] bool touchIDAvailable() const noexcept { return m_touchIDAvailable; }
    void setTouchIDAvailable(bool value);
    [[nodiscard]] bool touchIDEnrolledForVault() const noexcept { return m_touchIDEnrolledForVault; }
    void setTouchIDEnrolledForVault(bool value);
    // Fingerprint unlock is offered: available, enrolled for this vault and switched on in the settings.
    [[nodiscard]] bool offersTouchIDUnlock() const noexcept
    {
        return m_touchIDAvailable && m_touchIDEnrolledForVault && m_settings.enableTouchID;
    }
    // A newly made recovery key, shown until the user confirms it (confirmRecoveryKeySaved). Every lock wipes it
    // from memory; a rotation's or recovery's key not yet confirmed is read back at the next unlock.
    [[nodiscard]] const std::optional<VornSecureBuffer>& generatedRecoveryKey() const noexcept
    {
        return m_generatedRecoveryKey;
    }
    void setGeneratedRecoveryKey(std::optional<VornSecureBuffer> key);
    [[nodiscard]] const std::optional<std::string>& demoPasswordBanner() const noexcept { return m_demoPasswordBanner; }
    void setDemoPasswordBanner(std::optional<std::string> banner);
    [[nodiscard]] const VaultDocument& document() const noexcept { return *m_document; }
    void setDocument(VaultDocument document);

    // ---- Published fields 21-26: the item list's inputs and the selection.
    [[nodiscard]] const KeloSidebarDestination& destination() const noexcept { return m_destination; }
    void setDestination(KeloSidebarDestination destination);
    [[nodiscard]] const std::optional<SecretEnvironment>& environmentFilter() const noexcept
    {
        return m_environmentFilter;
    }
    void setEnvironmentFilter(std::optional<SecretEnvironment> filter);
    [[nodiscard]] const std::string& searchQuery() const noexcept { return m_searchQuery; }
    void setSearchQuery(std::string query);
    [[nodiscard]] KeloSortMode sortMode() const noexcept { return m_sortMode; }
    void setSortMode(KeloSortMode mode);
    [[nodiscard]] const std::optional<VornUUID>& selectedItemID() const noexcept { return m_selectedItemID; }
    void setSelectedItemID(std::optional<VornUUID> id);
    [[nodiscard]] std::int64_t searchFocusNonce() const noexcept { return m_searchFocusNonce; }
    void setSearchFocusNonce(std::int64_t nonce);

    // ---- Derived fields 27-34 (read-only; see recomputeAllCaches).
    [[nodiscard]] const KeloItemList& filteredItems() const noexcept { return m_filteredItems; }
    [[nodiscard]] std::int64_t activeItemCount() const noexcept { return m_activeItemCount; }
    [[nodiscard]] const std::map<VaultItemKind, std::int64_t>& categoryCounts() const noexcept
    {
        return m_categoryCounts;
    }
    [[nodiscard]] std::int64_t favoriteCount() const noexcept { return m_favoriteCount; }
    [[nodiscard]] std::int64_t trashedCount() const noexcept { return m_trashedCount; }
    [[nodiscard]] const std::vector<VaultItem>& favoriteTOTPItems() const noexcept { return m_favoriteTOTPItems; }
    [[nodiscard]] const std::vector<VaultItem>& envSecretItems() const noexcept { return m_envSecretItems; }
    [[nodiscard]] const std::vector<VaultItem>& sshKeyItems() const noexcept { return m_sshKeyItems; }
    // The per-item values the list keeps between changes of the document (tests and benchmarks count its work).
    [[nodiscard]] const KeloItemIndex& itemIndex() const noexcept { return m_itemIndex; }

    // ---- Published fields 35-44: the tool pages' state.
    [[nodiscard]] const std::optional<VaultDidezoriroReport>& didezoriroReport() const noexcept
    {
        return m_didezoriroReport;
    }
    void setDidezoriroReport(std::optional<VaultDidezoriroReport> report);
    [[nodiscard]] bool isScanningDidezoriro() const noexcept { return m_isScanningDidezoriro; }
    void setIsScanningDidezoriro(bool value);
    [[nodiscard]] const std::vector<SSHAgentIdentity>& agentIdentities() const noexcept { return m_agentIdentities; }
    void setAgentIdentities(std::vector<SSHAgentIdentity> identities);
    [[nodiscard]] const std::vector<LocalSSHKeyFile>& localSSHKeys() const noexcept { return m_localSSHKeys; }
    void setLocalSSHKeys(std::vector<LocalSSHKeyFile> keys);
    [[nodiscard]] const std::optional<VornUUID>& envRunnerItemID() const noexcept { return m_envRunnerItemID; }
    void setEnvRunnerItemID(std::optional<VornUUID> id);
    [[nodiscard]] const std::string& envRunnerWorkingDir() const noexcept { return m_envRunnerWorkingDir; }
    void setEnvRunnerWorkingDir(std::string folder);
    [[nodiscard]] const std::string& envRunnerCommand() const noexcept { return m_envRunnerCommand; }
    void setEnvRunnerCommand(std::string command);
    [[nodiscard]] const std::string& envRunnerOutput() const noexcept { return m_envRunnerOutput; }
    void setEnvRunnerOutput(std::string output);
    [[nodiscard]] const std::optional<std::int32_t>& envRunnerLastExitCode() const noexcept
    {
        return m_envRunnerLastExitCode;
    }
    void setEnvRunnerLastExitCode(std::optional<std::int32_t> code);
    [[nodiscard]] bool isRunningEnvCommand() const noexcept { return m_isRunningEnvCommand; }
    void setIsRunningEnvCommand(bool value);

    // ---- Published fields 47-53: sheets and the toast.
    [[nodiscard]] bool showItemEditorSheet() const noexcept { return m_showItemEditorSheet; }
    void setShowItemEditorSheet(bool value);
    [[nodiscard]] const std::optional<VaultItem>& editingItem() const noexcept { return m_editingItem; }
    void setEditingItem(std::optional<VaultItem> item);
    [[nodiscard]] VaultItemKind draftNewItemKind() const noexcept { return m_draftNewItemKind; }
    void setDraftNewItemKind(VaultItemKind kind);
    [[nodiscard]] bool showImportExportSheet() const noexcept { return m_showImportExportSheet; }
    void setShowImportExportSheet(bool value);
    [[nodiscard]] bool showRotatePasswordSheet() const noexcept { return m_showRotatePasswordSheet; }
    void setShowRotatePasswordSheet(bool value);
    [[nodiscard]] const std::optional<std::string>& toastMessage() const noexcept { return m_toastMessage; }
    void setToastMessage(std::optional<std::string> message);
    [[nodiscard]] bool toastIsError() const noexcept { return m_toastIsError; }
    void setToastIsError(bool value);

    // ---- Callbacks 54-56, set by the application after creation.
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

    // ---- Small members.
    // The item whose id is `selectedItemID` (trashed items included), else none.
    [[nodiscard]] std::optional<VaultItem> selectedItem() const;
    [[nodiscard]] const ClipboardBannerState& clipboardBannerState() const noexcept
    {
        return m_clipboardService->bannerState();
    }
    // A pair of texts resolved in the current `language`.
    [[nodiscard]] std::string t(std::string_view en, std::string_view tr) const;
    // Moves the keyboard focus to the list's search field (leaving a tool page); nothing while locked.
    void requestFocusSearch();
    [[nodiscard]] TimePoint lastActivityDate() const noexcept { return m_lastActivityDate; }
    [[nodiscard]] const VornClock& clock() const noexcept { return *m_clock; }
    [[nodiscard]] VornRandomSource& randomSource() const noexcept { return *m_random; }
    [[nodiscard]] bool hasAutoLockTimer() const noexcept { return m_autoLockTimer != nullptr; }
    // The open and save panels the screens use for their own file choices; null when there are none.

    // The master password of the instant demo vault, also shown once as its banner hint. A setting of this
    // object: the application may set its own; the default is the built-in demo password.
    [[nodiscard]] const std::string& demoVaultPassword() const noexcept { return m_demoVaultPassword; }
    void setDemoVaultPassword(std::string password) { m_demoVaultPassword = std::move(password); }
    [[nodiscard]] static std::string defaultDemoVaultPassword();

    // ---- Initialisation and teardown.
    // The active vault first, then the given paths in order; each standardised, duplicates and empty paths
    // dropped, at most eight.
    [[nodiscard]] static std::vector<Path> normalizeRecentVaultURLs(const std::vector<std::string>& paths,
                                                                    const Path& including);
    // Stops the idle check, locks with "app termination" and removes the live tile.
    void prepareForTermination();

    // ---- Vault session.
    void unlockVault(std::string_view masterPassword);
    // The common tail of unlock, create and recovery.
    void finishUnlock(VaultDocument document, std::shared_ptr<VaultSessionKey> sessionKey);
    void recordRecentVault(const Path& url);
    // Creates a vault at `activeVaultURL`; never replaces a file that is already there.
    void createNewVault(std::string_view vaultName, std::string_view masterPassword, bool loadDemoItems,
                        std::optional<std::string> shownPasswordHint);
    void createInstantDemoVault();
    void switchVaultFile(const Path& url);
    // Closes the session; a reason is logged. A lock also makes every pending background result stale. A
    // rotation under way is waited for and its outcome taken in first, so edits made meanwhile are saved under
    // the new password.
    void lockVault(std::optional<std::string> reason);
    // The lock for a machine about to sleep: returns only once the saves queued so far are written and the
    // session key is wiped, so the key never reaches a hibernation image.
    void lockVaultBeforeSleep(std::string reason);
    // Stamps and saves the open document; nothing while locked.
    void persistVault(bool createBackup);
    [[nodiscard]] std::shared_ptr<VaultSessionKey> currentSessionKey() const;

    // ---- Derived lists.
    void recomputeAllCaches();
    void recomputeFilteredItems();
    [[nodiscard]] std::int64_t count(VaultItemKind kind) const;

    // ---- Settings, language, biometric status and auto-lock.
    void persistSettings();
    void setLanguage(VornLanguage language);
    void refreshBiometricStatusAsync();
    void touchActivity();
    void syncAutoLockTimerState();

    // ---- Clipboard copies and toasts.
    void copySecret(std::string_view value, std::string_view label);
    // The item's copy secret; an env bundle that has no exact .env text shows why in a toast instead.
    void copyItemSecret(const VaultItem& item, std::string_view label);
    void copyPlain(std::string_view value, std::string_view label);
    void copyTOTP(const VaultItem& item);
    void showToast(std::string message, bool isError);

    // ---- Item operations, trash and attachments.
    void beginNewItem(VaultItemKind kind);
    void beginEditItem(const VaultItem& item);
    void upsertItem(const VaultItem& item);
    void duplicateItem(const VaultItem& item);
    void toggleFavorite(const VaultItem& item);
    void moveToTrash(const VaultItem& item);
    void restoreFromTrash(const VaultItem& item);
    void permanentlyDeleteItem(const VaultItem& item);
    void deleteItem(const VaultItem& item);
    void emptyTrash();
    void presentAddAttachmentPanel(const VornUUID& itemID);
    void addAttachment(const Path& file, const VornUUID& itemID);
    void removeAttachment(const VornUUID& attachmentID, const VornUUID& itemID);
    void exportAttachment(const VaultAttachment& attachment);

    // ---- Recovery key, master-password rotation and fingerprint unlock.
    void recoverVaultWithRecoveryKey(std::string_view recoveryKey, std::string_view newMasterPassword,
                                     ResultCallback onResult);
    void regenerateRecoveryKey(std::string_view currentMasterPassword, ResultCallback onResult);
    void rotateMasterPassword(std::string_view currentPassword, std::string_view newPassword);
    // "I Saved It": the shown recovery key leaves memory and, when it is a rotation's or recovery's key not yet
    // confirmed, the way the previous key still reached the vault is removed from disk.
    void confirmRecoveryKeySaved();
    // True from a rotation's start until its outcome is published; a rotation asked for meanwhile is ignored, so
    // two never re-seal the same file at once.
    [[nodiscard]] bool isRotatingMasterPassword() const noexcept { return m_isRotatingMasterPassword; }
    void unlockWithTouchID();
    void enrollTouchID(std::string_view masterPassword, ResultCallback onResult);
    void disableTouchID();

    // ---- Work of the tool pages that the session starts: after every unlock and save (audit, live tile) and
    // after every unlock (SSH lists). Declared here because the session calls them; their real bodies belong
    // with the tools, and KeloStudioViewModelPending.cpp holds placeholders until those exist.
    void publishLiveTile();
    void refreshDidezoriroAudit(bool scanWorkspaceEnv);
    void refreshSSHStudio();

signals:
    // Before every assignment of any published or derived field.
    void willChange();

    void settingsChanged();
    void languageChanged();
    void activeVaultURLChanged();
    void recentVaultURLsChanged();
    void vaultExistsChanged();
    void hasRecoveryKeyslotChanged();
    void isUnlockedChanged();
    void isUnlockingChanged();
    void lockErrorMessageChanged();
    void touchIDAvailableChanged();
    void touchIDEnrolledForVaultChanged();
    void generatedRecoveryKeyChanged();
    void demoPasswordBannerChanged();
    void documentChanged();
    void destinationChanged();
    void environmentFilterChanged();
    void searchQueryChanged();
    void sortModeChanged();
    void selectedItemIDChanged();
    void searchFocusNonceChanged();
    void filteredItemsChanged();
    void activeItemCountChanged();
    void categoryCountsChanged();
    void favoriteCountChanged();
    void trashedCountChanged();
    void favoriteTOTPItemsChanged();
    void envSecretItemsChanged();
    void sshKeyItemsChanged();
    void didezoriroReportChanged();
    void isScanningDidezoriroChanged();
    void agentIdentitiesChanged();
    void localSSHKeysChanged();
    void envRunnerItemIDChanged();
    void envRunnerWorkingDirChanged();
    void envRunnerCommandChanged();
    void envRunnerOutputChanged();
    void envRunnerLastExitCodeChanged();
    void isRunningEnvCommandChanged();
    void showItemEditorSheetChanged();
    void editingItemChanged();
    void draftNewItemKindChanged();
    void showImportExportSheetChanged();
    void showRotatePasswordSheetChanged();
    void toastMessageChanged();
    void toastIsErrorChanged();
    void isRotatingMasterPasswordChanged();

private:
    // Stores a published value: will-change signal, assignment, the field's own signal.
    template <typename T>
    void publish(T& field, T value, void (KeloStudioViewModel::*changed)());

    // Runs `job` on the worker pool.
    void runInBackground(std::function<void()> job);
    // Runs `body` on this object's thread later, unless this object is gone by then (the body is dropped).
    void postToSelf(std::function<void()> body);
    // Hands a worker's failure to `onResult` on this object's thread, described in the current language.
    void postFailure(std::exception_ptr error, ResultCallback onResult);
    // Shows why the unlock of session `generation` failed, unless another session began meanwhile; a non-empty
    // `logLine` goes to the log as a warning.
    void postUnlockFailure(std::exception_ptr error, std::uint64_t generation, std::string logLine);

    void publishLanguage(VornLanguage language);
    void setFilteredItems(KeloItemList items);
    // Changes the open document where it lies (a vault of many items is never copied for one edit), announces
    // it like an assignment, and recomputes the derived lists. `onlyItem`: the one item the change touched
    // (changed, added or removed); the lists of other items stay as they are. None: any item may have changed.
    void changeDocument(const std::function<void(VaultDocument&)>& change,
                        const std::optional<VornUUID>& onlyItem = std::nullopt);
    // The open document to change in place. Copied first only while a save or an audit still reads it.
    [[nodiscard]] VaultDocument& writableDocument();
    // The derived lists after a change of `onlyItem` (none: of any item).
    void recomputeDerivedLists(const std::optional<VornUUID>& onlyItem);
    // Publishes the picked items as `field`, copying only what changed: every item when the members changed or
    // any item may have (`onlyItem` none), else only `onlyItem`.
    void publishItems(std::vector<VaultItem>& field, const std::vector<const VaultItem*>& picked,
                      const std::optional<VornUUID>& onlyItem, void (KeloStudioViewModel::*changed)());
    // Changes the stored item with this id (as changeDocument does) and stamps it as updated now.
    void changeStoredItem(const VornUUID& id, const std::function<void(VaultItem&)>& change);
    void checkAutoLockIdleTimeout();
    void wipeGeneratedRecoveryKey();
    [[nodiscard]] VaultDocument makePlaceholderDocument() const;
    [[nodiscard]] TimePoint now() const { return m_clock->now(); }
    [[nodiscard]] VaultItem::Date nowDate() const;
    // The first stored item with this id, or null.
    [[nodiscard]] VaultItem* findItem(const VornUUID& id);
    void selectFirstFilteredItem();
    // Zeroises a key that is no longer the session's.
    static void retireKey(const std::shared_ptr<VaultSessionKey>& key) noexcept;
    // A failed save's toast: an item that cannot be written is named by its title (the open document is
    // searched, as the failed snapshot is gone), anything else is the error's own text.
    [[nodiscard]] std::string describeSaveFailure(const std::exception_ptr& error) const;
    // Everything a lock does but wiping the key; returns the key it took from the session.
    [[nodiscard]] std::shared_ptr<VaultSessionKey> closeSession(const std::optional<std::string>& reason);
    // Takes in the outcome of the rotation under way, waiting for it when it is still running.
    void finishRotation();

    // Services (1-5) and ports.
    std::shared_ptr<VaultStore> m_vaultStore;
    std::shared_ptr<KeloSettingsStore> m_settingsStore;
    KeloStudioPorts m_ports;
    std::shared_ptr<const VornClock> m_clock;
    std::shared_ptr<VornRandomSource> m_random;
    std::unique_ptr<SecureClipboardService> m_clipboardService;
    std::unique_ptr<VaultPersistenceCoordinator> m_persistenceCoordinator;
    std::shared_ptr<VornAppLogger> m_logger;
    std::shared_ptr<VaultBiometricUnlock> m_biometric;

    // Published (6-19).
    KeloSettings m_settings;
    VornLanguage m_language = VornLanguage::en;
    Path m_activeVaultURL;
    std::vector<Path> m_recentVaultURLs;
    bool m_vaultExists = false;
    bool m_hasRecoveryKeyslot = false;
    bool m_isUnlocked = false;
    bool m_isUnlocking = false;
    std::optional<std::string> m_lockErrorMessage;
    bool m_touchIDAvailable = false;
    bool m_touchIDEnrolledForVault = false;
    std::optional<VornSecureBuffer> m_generatedRecoveryKey;
    std::optional<std::string> m_demoPasswordBanner;
    // Shared with the saves and audits that read it; see writableDocument.
    std::shared_ptr<VaultDocument> m_document;
    // Documents replaced since the derived lists were last made, which those lists may still point into.
    std::vector<std::shared_ptr<const VaultDocument>> m_replacedDocuments;
    KeloItemIndex m_itemIndex;
    // State (20): present exactly while unlocked.
    std::shared_ptr<VaultSessionKey> m_sessionKey;

    // Published (21-26).
    KeloSidebarDestination m_destination = KeloSidebarDestination::allItems();
    std::optional<SecretEnvironment> m_environmentFilter;
    std::string m_searchQuery;
    KeloSortMode m_sortMode = KeloSortMode::updatedNewest;
    std::optional<VornUUID> m_selectedItemID;
    std::int64_t m_searchFocusNonce = 0;

    // Derived (27-34).
    KeloItemList m_filteredItems;
    std::int64_t m_activeItemCount = 0;
    std::map<VaultItemKind, std::int64_t> m_categoryCounts;
    std::int64_t m_favoriteCount = 0;
    std::int64_t m_trashedCount = 0;
    std::vector<VaultItem> m_favoriteTOTPItems;
    std::vector<VaultItem> m_envSecretItems;
    std::vector<VaultItem> m_sshKeyItems;

    // Published (35-44) and state (45-46).
    std::optional<VaultDidezoriroReport> m_didezoriroReport;
    bool m_isScanningDidezoriro = false;
    std::vector<SSHAgentIdentity> m_agentIdentities;
    std::vector<LocalSSHKeyFile> m_localSSHKeys;
    std::optional<VornUUID> m_envRunnerItemID;
    std::string m_envRunnerWorkingDir;
    std::string m_envRunnerCommand = "env";
    std::string m_envRunnerOutput;
    std::optional<std::int32_t> m_envRunnerLastExitCode;
    bool m_isRunningEnvCommand = false;
    std::shared_ptr<VornProcessCancellation> m_activeEnvCancellation;
    std::shared_ptr<KeloTaskHandle> m_didezoriroTask;
    // The audits of this unlocked session; remembers what it worked out so a save's audit redoes only the changes.
    std::shared_ptr<VaultDidezoriroAuditor::Session> m_auditSession;

    // Published (47-53).
    bool m_showItemEditorSheet = false;
    std::optional<VaultItem> m_editingItem;
    VaultItemKind m_draftNewItemKind = VaultItemKind::login;
    bool m_showImportExportSheet = false;
    bool m_showRotatePasswordSheet = false;
    std::optional<std::string> m_toastMessage;
    bool m_toastIsError = false;

    // Callbacks (54-56).
    std::function<void(bool)> m_onHideDockIconChanged;
    std::function<void()> m_onOpenStudioRequested;
    std::function<void()> m_onToggleQuickSearchHUD;

    // State (57-59).
    std::unique_ptr<VornTimerPort::Timer> m_autoLockTimer;
    std::unique_ptr<VornTimerPort::Timer> m_toastTask;
    TimePoint m_lastActivityDate;

    // Raised by every lock, vault switch and new unlock, create or recovery: a background result carrying an
    // older value is stale and is dropped (a key in it wiped).
    std::uint64_t m_sessionGeneration = 0;
    // Raised by every change of the document's content, so a rotation can tell whether edits came in meanwhile.
    std::uint64_t m_documentRevision = 0;
    bool m_isRotatingMasterPassword = false;
    // The rotation under way, taken in once: by its own continuation or by a lock that comes first.
    struct RotationInFlight;
    std::shared_ptr<RotationInFlight> m_rotationInFlight;
    std::string m_demoVaultPassword;

    // Declared last so they are destroyed first: their destructors wait for the jobs still running, which
    // hold only shared services, never this object.
    std::unique_ptr<QThreadPool> m_settingsWriter;
    std::unique_ptr<QThreadPool> m_workers;

    // Tools, commands, live tile and links
public:
    // Ports of the tool actions; set by the application (or a test) right after creation.
    void setToolPorts(KeloStudioToolPorts ports);

    // URL and suite commands.
    void handleURLCommand(const KeloURLCommand& command);
    void handleSuiteCommand(const VornSuiteCommandEnvelope& envelope);

    // The live tile: written in the background, newest last; withdrawn at termination.
    void withdrawLiveTile();
    // Returns once every tile handed to the writer so far is on disk (tests, termination).
    void waitForLiveTileWrites();

    // Exposed .env files.
    void importExposedEnvFile(const ExposedEnvFileFinding& finding);

    // SSH studio.
    void generateAndSaveSSHKey(std::string title, SSHKeyType keyType, std::string comment);
    void loadSSHKeyIntoAgent(const VaultItem& item, long long lifetimeSeconds);
    void importLocalSSHKey(const LocalSSHKeyFile& key);

    // Environment runner.
    void runSecretEnvCommand();
    void stopEnvCommand();
    // Returns once no runner command is going (tests).
    void waitForEnvCommand();

    // Vault file panels, import, export and backups.
    void presentOpenVaultPanel();
    void presentCreateNewVaultFilePanel();
    void importItems(const std::vector<VaultItem>& items, std::string_view sourceLabel);
    void exportDotEnvFile(const VaultItem& item);
    void exportEncryptedBackup();

    // Command-line link and sibling apps.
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

private:
    void carryOut(const KeloCommandPlan& plan);
    [[nodiscard]] KeloCommandLineLink commandLineLink() const;
    [[nodiscard]] KeloLiveTilePublisher& liveTilePublisher();

    KeloStudioToolPorts m_toolPorts;
    // The audit run that set `isScanningDidezoriro`; it clears the flag however it ends.
    std::shared_ptr<KeloTaskHandle> m_scanningAudit;
    // Declared after the pools: destroyed before them, each waiting for its own thread.
    std::unique_ptr<KeloLiveTilePublisher> m_liveTilePublisher;
    std::unique_ptr<KeloRunnerSession> m_runnerSession;
};

template <typename T>
void KeloStudioViewModel::publish(T& field, T value, void (KeloStudioViewModel::*changed)())
{
    emit willChange();
    field = std::move(value);
    emit(this->*changed)();
}
