#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloProcessClipboard.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "kelo/core/services/VaultItemCopySecret.h"
#include "vornkit/desktop/clipboard/VornQtTimer.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/keychain/VornMemoryKeychain.h"
#include "vornkit/localization/VornText.h"
#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

// A fingerprint check that is never available: the default when the application gives none.
class UnavailablePresenceCheck final : public VornPresenceCheck {
public:
    Availability availability() override { return {}; }
    Result verify(const std::string&) override { return {}; }
};

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::string(home) : std::string();
}

std::string toDecimal(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace

KeloStudioViewModel::KeloStudioViewModel(std::shared_ptr<VaultStore> vaultStore,
                                         std::shared_ptr<KeloSettingsStore> settingsStore, KeloStudioPorts ports,
                                         QObject* parent)
    : QObject(parent)
    , m_vaultStore(std::move(vaultStore))
    , m_settingsStore(std::move(settingsStore))
    , m_ports(std::move(ports))
{
    // The program's composition root chooses the stores, the clock and the random source.
    if (!m_vaultStore || !m_settingsStore || !m_ports.clock || !m_ports.random) {
        throw std::invalid_argument("KeloStudioViewModel: a store, the clock or the random source is missing");
    }
    if (!m_ports.clipboard) {
        m_ports.clipboard = std::make_shared<KeloProcessClipboard>();
    }
    if (!m_ports.timers) {
        m_ports.timers = std::make_shared<VornQtTimer>();
    }
    if (!m_ports.keychain) {
        m_ports.keychain = std::make_shared<VornMemoryKeychain>();
    }
    if (!m_ports.presence) {
        m_ports.presence = std::make_shared<UnavailablePresenceCheck>();
    }
    if (!m_ports.telemetryBus) {
        m_ports.telemetryBus = std::make_shared<VornSuiteTelemetryBus>();
    }
    if (!m_ports.openVault) {
        m_ports.openVault = [](const VaultStore& store, const Path& vault, std::string_view password) {
            return store.loadVaultWithSessionKey(vault, password);
        };
    }
    m_clock = m_ports.clock;
    m_random = m_ports.random;
    m_biometric = std::shared_ptr<VaultBiometricUnlock>(
        new VaultBiometricUnlock(*m_ports.keychain, *m_ports.presence),
        [keychain = m_ports.keychain, presence = m_ports.presence](VaultBiometricUnlock* unlock) { delete unlock; });

    m_settingsWriter = std::make_unique<QThreadPool>();
    m_settingsWriter->setMaxThreadCount(1);
    m_workers = std::make_unique<QThreadPool>();
    m_workers->setMaxThreadCount(4);

    // 1. Own services and the application's log.
    m_clipboardService = std::make_unique<SecureClipboardService>(*m_ports.clipboard, *m_ports.timers);
    m_persistenceCoordinator = std::make_unique<VaultPersistenceCoordinator>();
    m_logger = m_ports.logger ? m_ports.logger : VornAppLogger::shared(std::string(applicationName));

    // 2. Initial values that depend on the moment or the machine.
    m_document = std::make_shared<VaultDocument>(makePlaceholderDocument());
    m_itemIndex.rebuild(m_document->items);
    m_envRunnerWorkingDir = m_ports.homeDirectory.empty() ? homeFolder() : m_ports.homeDirectory.string();
    m_lastActivityDate = now();
    m_demoVaultPassword = defaultDemoVaultPassword();

    // 4. Settings and language: a language the user never chose explicitly follows the system.
    KeloSettings loaded = m_settingsStore->load();
    if (VornLanguages::isFollowingSystem()) {
        loaded.language = VornLanguages::current();
    }
    m_settings = loaded;
    m_language = loaded.language;

    // 5-8. The active vault, its probes and the recent list.
    if (m_settings.activeVaultPath && !m_settings.activeVaultPath->empty()) {
        m_activeVaultURL = Path(*m_settings.activeVaultPath);
    } else {
        m_activeVaultURL = m_vaultStore->defaultVaultURL();
    }
    m_vaultExists = m_vaultStore->vaultExists(m_activeVaultURL);
    m_hasRecoveryKeyslot = VaultRecoveryKeyslot(*m_vaultStore).hasRecoveryKeyslot(m_activeVaultURL);
    m_recentVaultURLs = normalizeRecentVaultURLs(m_settings.recentVaultPaths, m_activeVaultURL);

    // 9-10. Background probe and the locked tile.
    refreshBiometricStatusAsync();
    publishLiveTile();
}

KeloStudioViewModel::~KeloStudioViewModel()
{
    m_autoLockTimer.reset();
    m_toastTask.reset();
    m_workers->waitForDone();
    m_settingsWriter->waitForDone();
}

std::string KeloStudioViewModel::defaultDemoVaultPassword()
{
    // Thirteen characters, assembled at run time; the demo vault says plainly that it is for trying the app.
    std::string password = "Vorn";
    password += "Kelo";
    password += "-Demo";
    return password;
}

// ---- Background work.

void KeloStudioViewModel::runInBackground(std::function<void()> job)
{
    m_workers->start(std::move(job));
}

void KeloStudioViewModel::postToSelf(std::function<void()> body)
{
    vornPostQueued(this, std::move(body));
}

void KeloStudioViewModel::postUnlockFailure(std::exception_ptr error, std::uint64_t generation, std::string logLine)
{
    postToSelf([this, error = std::move(error), generation, logLine = std::move(logLine)]() {
        if (generation != m_sessionGeneration) {
            return;
        }
        setIsUnlocking(false);
        setLockErrorMessage(KeloErrorText::describe(error, m_language));
        if (!logLine.empty()) {
            m_logger->warn(logLine, "vault");
        }
    });
}

void KeloStudioViewModel::postFailure(std::exception_ptr error, ResultCallback onResult)
{
    postToSelf([this, error = std::move(error), onResult = std::move(onResult)]() {
        onResult(false, KeloErrorText::describe(error, m_language));
    });
}

// ---- Published setters.

void KeloStudioViewModel::setSettings(KeloSettings settings)
{
    publish(m_settings, std::move(settings), &KeloStudioViewModel::settingsChanged);
}

void KeloStudioViewModel::publishLanguage(VornLanguage language)
{
    publish(m_language, language, &KeloStudioViewModel::languageChanged);
}

void KeloStudioViewModel::setActiveVaultURL(Path url)
{
    publish(m_activeVaultURL, std::move(url), &KeloStudioViewModel::activeVaultURLChanged);
}

void KeloStudioViewModel::setRecentVaultURLs(std::vector<Path> urls)
{
    publish(m_recentVaultURLs, std::move(urls), &KeloStudioViewModel::recentVaultURLsChanged);
}

void KeloStudioViewModel::setVaultExists(bool value)
{
    publish(m_vaultExists, value, &KeloStudioViewModel::vaultExistsChanged);
}

void KeloStudioViewModel::setHasRecoveryKeyslot(bool value)
{
    publish(m_hasRecoveryKeyslot, value, &KeloStudioViewModel::hasRecoveryKeyslotChanged);
}

void KeloStudioViewModel::setIsUnlocked(bool value)
{
    publish(m_isUnlocked, value, &KeloStudioViewModel::isUnlockedChanged);
}

void KeloStudioViewModel::setIsUnlocking(bool value)
{
    publish(m_isUnlocking, value, &KeloStudioViewModel::isUnlockingChanged);
}

void KeloStudioViewModel::setLockErrorMessage(std::optional<std::string> message)
{
    publish(m_lockErrorMessage, std::move(message), &KeloStudioViewModel::lockErrorMessageChanged);
}

void KeloStudioViewModel::setTouchIDAvailable(bool value)
{
    publish(m_touchIDAvailable, value, &KeloStudioViewModel::touchIDAvailableChanged);
}

void KeloStudioViewModel::setTouchIDEnrolledForVault(bool value)
{
    publish(m_touchIDEnrolledForVault, value, &KeloStudioViewModel::touchIDEnrolledForVaultChanged);
}

void KeloStudioViewModel::setGeneratedRecoveryKey(std::optional<VornSecureBuffer> key)
{
    // The old key's buffer wipes itself when replaced.
    publish(m_generatedRecoveryKey, std::move(key), &KeloStudioViewModel::generatedRecoveryKeyChanged);
}

void KeloStudioViewModel::wipeGeneratedRecoveryKey()
{
    if (m_generatedRecoveryKey) {
        m_generatedRecoveryKey->wipe();
    }
    setGeneratedRecoveryKey(std::nullopt);
}

void KeloStudioViewModel::setDemoPasswordBanner(std::optional<std::string> banner)
{
    publish(m_demoPasswordBanner, std::move(banner), &KeloStudioViewModel::demoPasswordBannerChanged);
}

void KeloStudioViewModel::setDocument(VaultDocument document)
{
    ++m_documentRevision;
    emit willChange();
    // The derived lists may point into the old document until they are made again.
    m_replacedDocuments.push_back(std::move(m_document));
    m_document = std::make_shared<VaultDocument>(std::move(document));
    m_itemIndex.rebuild(m_document->items);
    emit documentChanged();
}

VaultDocument& KeloStudioViewModel::writableDocument()
{
    if (m_document.use_count() > 1) {
        auto copy = std::make_shared<VaultDocument>(*m_document);
        m_replacedDocuments.push_back(std::move(m_document));
        m_document = std::move(copy);
    }
    return *m_document;
}

void KeloStudioViewModel::changeDocument(const std::function<void(VaultDocument&)>& change,
                                         const std::optional<VornUUID>& onlyItem)
{
    emit willChange();
    ++m_documentRevision;
    change(writableDocument());
    if (onlyItem) {
        m_itemIndex.update(m_document->items, *onlyItem);
    } else {
        m_itemIndex.rebuild(m_document->items);
    }
    // The lists point into the document, so they are made again before anyone hears of the change.
    recomputeDerivedLists(onlyItem);
    emit documentChanged();
}

void KeloStudioViewModel::changeStoredItem(const VornUUID& id, const std::function<void(VaultItem&)>& change)
{
    changeDocument(
        [&](VaultDocument& document) {
            for (VaultItem& candidate : document.items) {
                if (candidate.id == id) {
                    change(candidate);
                    candidate.updatedAt = nowDate();
                    break;
                }
            }
        },
        id);
}

void KeloStudioViewModel::setDestination(KeloSidebarDestination destination)
{
    const KeloSidebarDestination previous = m_destination;
    publish(m_destination, destination, &KeloStudioViewModel::destinationChanged);
    if (!(previous == m_destination)) {
        recomputeFilteredItems();
        // A list that does not hold the selected item must not sit beside its detail.
        if (m_selectedItemID && !m_destination.isToolPage()) {
            const auto& shown = filteredItems();
            const bool held = std::any_of(shown.begin(), shown.end(),
                                          [&](const VaultItem& item) { return item.id == *m_selectedItemID; });
            if (!held) {
                setSelectedItemID(std::nullopt);
            }
        }
    }
}

void KeloStudioViewModel::setEnvironmentFilter(std::optional<SecretEnvironment> filter)
{
    const std::optional<SecretEnvironment> previous = m_environmentFilter;
    publish(m_environmentFilter, filter, &KeloStudioViewModel::environmentFilterChanged);
    if (previous != m_environmentFilter) {
        recomputeFilteredItems();
    }
}

void KeloStudioViewModel::setSearchQuery(std::string query)
{
    const std::string previous = m_searchQuery;
    publish(m_searchQuery, std::move(query), &KeloStudioViewModel::searchQueryChanged);
    if (previous != m_searchQuery) {
        recomputeFilteredItems();
    }
}

void KeloStudioViewModel::setSortMode(KeloSortMode mode)
{
    const KeloSortMode previous = m_sortMode;
    publish(m_sortMode, mode, &KeloStudioViewModel::sortModeChanged);
    if (previous != m_sortMode) {
        recomputeFilteredItems();
    }
}

void KeloStudioViewModel::setSelectedItemID(std::optional<VornUUID> id)
{
    publish(m_selectedItemID, std::move(id), &KeloStudioViewModel::selectedItemIDChanged);
}

void KeloStudioViewModel::setSearchFocusNonce(std::int64_t nonce)
{
    publish(m_searchFocusNonce, nonce, &KeloStudioViewModel::searchFocusNonceChanged);
}

void KeloStudioViewModel::setFilteredItems(KeloItemList items)
{
    publish(m_filteredItems, std::move(items), &KeloStudioViewModel::filteredItemsChanged);
}

void KeloStudioViewModel::setDidezoriroReport(std::optional<VaultDidezoriroReport> report)
{
    publish(m_didezoriroReport, std::move(report), &KeloStudioViewModel::didezoriroReportChanged);
}

void KeloStudioViewModel::setIsScanningDidezoriro(bool value)
{
    publish(m_isScanningDidezoriro, value, &KeloStudioViewModel::isScanningDidezoriroChanged);
}

void KeloStudioViewModel::setAgentIdentities(std::vector<SSHAgentIdentity> identities)
{
    publish(m_agentIdentities, std::move(identities), &KeloStudioViewModel::agentIdentitiesChanged);
}

void KeloStudioViewModel::setLocalSSHKeys(std::vector<LocalSSHKeyFile> keys)
{
    publish(m_localSSHKeys, std::move(keys), &KeloStudioViewModel::localSSHKeysChanged);
}

void KeloStudioViewModel::setEnvRunnerItemID(std::optional<VornUUID> id)
{
    publish(m_envRunnerItemID, std::move(id), &KeloStudioViewModel::envRunnerItemIDChanged);
}

void KeloStudioViewModel::setEnvRunnerWorkingDir(std::string folder)
{
    publish(m_envRunnerWorkingDir, std::move(folder), &KeloStudioViewModel::envRunnerWorkingDirChanged);
}

void KeloStudioViewModel::setEnvRunnerCommand(std::string command)
{
    publish(m_envRunnerCommand, std::move(command), &KeloStudioViewModel::envRunnerCommandChanged);
}

void KeloStudioViewModel::setEnvRunnerOutput(std::string output)
{
    publish(m_envRunnerOutput, std::move(output), &KeloStudioViewModel::envRunnerOutputChanged);
}

void KeloStudioViewModel::setEnvRunnerLastExitCode(std::optional<std::int32_t> code)
{
    publish(m_envRunnerLastExitCode, code, &KeloStudioViewModel::envRunnerLastExitCodeChanged);
}

void KeloStudioViewModel::setIsRunningEnvCommand(bool value)
{
    publish(m_isRunningEnvCommand, value, &KeloStudioViewModel::isRunningEnvCommandChanged);
}

void KeloStudioViewModel::setShowItemEditorSheet(bool value)
{
    publish(m_showItemEditorSheet, value, &KeloStudioViewModel::showItemEditorSheetChanged);
}

void KeloStudioViewModel::setEditingItem(std::optional<VaultItem> item)
{
    publish(m_editingItem, std::move(item), &KeloStudioViewModel::editingItemChanged);
}

void KeloStudioViewModel::setDraftNewItemKind(VaultItemKind kind)
{
    publish(m_draftNewItemKind, kind, &KeloStudioViewModel::draftNewItemKindChanged);
}

void KeloStudioViewModel::setShowImportExportSheet(bool value)
{
    publish(m_showImportExportSheet, value, &KeloStudioViewModel::showImportExportSheetChanged);
}

void KeloStudioViewModel::setShowRotatePasswordSheet(bool value)
{
    publish(m_showRotatePasswordSheet, value, &KeloStudioViewModel::showRotatePasswordSheetChanged);
}

void KeloStudioViewModel::setToastMessage(std::optional<std::string> message)
{
    publish(m_toastMessage, std::move(message), &KeloStudioViewModel::toastMessageChanged);
}

void KeloStudioViewModel::setToastIsError(bool value)
{
    publish(m_toastIsError, value, &KeloStudioViewModel::toastIsErrorChanged);
}

// ---- Small members.

std::optional<VaultItem> KeloStudioViewModel::selectedItem() const
{
    if (!m_selectedItemID) {
        return std::nullopt;
    }
    for (const VaultItem& item : m_document->items) {
        if (item.id == *m_selectedItemID) {
            return item;
        }
    }
    return std::nullopt;
}

std::string KeloStudioViewModel::t(std::string_view en, std::string_view tr) const
{
    return vornText(en, tr, std::nullopt, m_language);
}

void KeloStudioViewModel::requestFocusSearch()
{
    if (!m_isUnlocked) {
        return;
    }
    if (m_destination.isToolPage()) {
        setDestination(KeloSidebarDestination::allItems());
    }
    // Wrapping addition: the counter only has to change.
    const auto next = static_cast<std::int64_t>(static_cast<std::uint64_t>(m_searchFocusNonce) + 1u);
    setSearchFocusNonce(next);
}

VaultDocument KeloStudioViewModel::makePlaceholderDocument() const
{
    VaultDocument document;
    document.schemaVersion = 1;
    document.vaultName = "Personal & Dev Vault";
    document.createdAt = nowDate();
    document.updatedAt = document.createdAt;
    document.folders = {"Personal", "Work", "Infrastructure", "Finance"};
    return document;
}

VaultItem::Date KeloStudioViewModel::nowDate() const
{
    return std::chrono::floor<std::chrono::seconds>(now());
}

// ---- Initialisation and teardown.

std::vector<KeloStudioViewModel::Path> KeloStudioViewModel::normalizeRecentVaultURLs(
    const std::vector<std::string>& paths, const Path& including)
{
    std::vector<Path> candidates;
    candidates.reserve(paths.size() + 1);
    candidates.push_back(including);
    for (const std::string& path : paths) {
        candidates.emplace_back(path);
    }

    std::vector<Path> result;
    std::set<std::string> seen;
    for (const Path& candidate : candidates) {
        if (candidate.empty()) {
            continue;
        }
        std::error_code error;
        Path absolute = std::filesystem::absolute(candidate, error);
        if (error) {
            continue;
        }
        // Lexical standardisation: "." and ".." resolved, no trailing separator; links are not followed.
        std::string standardized = absolute.lexically_normal().string();
        while (standardized.size() > 1 && standardized.back() == '/') {
            standardized.pop_back();
        }
        if (standardized.empty() || !seen.insert(standardized).second) {
            continue;
        }
        result.emplace_back(standardized);
        if (result.size() == maximumRecentVaults) {
            break;
        }
    }
    return result;
}

void KeloStudioViewModel::prepareForTermination()
{
    m_autoLockTimer.reset();
    lockVault(std::string("app termination"));
    withdrawLiveTile();
}

// ---- Derived lists.

void KeloStudioViewModel::recomputeAllCaches()
{
    recomputeDerivedLists(std::nullopt);
}

void KeloStudioViewModel::publishItems(std::vector<VaultItem>& field, const std::vector<const VaultItem*>& picked,
                                       const std::optional<VornUUID>& onlyItem, void (KeloStudioViewModel::*changed)())
{
    const bool sameMembers = onlyItem && field.size() == picked.size() &&
                             std::equal(field.begin(), field.end(), picked.begin(),
                                        [](const VaultItem& kept, const VaultItem* item) { return kept.id == item->id; });
    if (!sameMembers) {
        std::vector<VaultItem> copies;
        copies.reserve(picked.size());
        for (const VaultItem* item : picked) {
            copies.push_back(*item);
        }
        publish(field, std::move(copies), changed);
        return;
    }
    // Announced like an assignment of the whole list.
    emit willChange();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i].id == *onlyItem) {
            field[i] = *picked[i];
        }
    }
    emit(this->*changed)();
}

void KeloStudioViewModel::recomputeDerivedLists(const std::optional<VornUUID>& onlyItem)
{
    if (!m_isUnlocked) {
        setFilteredItems({});
        publish(m_activeItemCount, std::int64_t{0}, &KeloStudioViewModel::activeItemCountChanged);
        publish(m_categoryCounts, std::map<VaultItemKind, std::int64_t>{}, &KeloStudioViewModel::categoryCountsChanged);
        publish(m_favoriteCount, std::int64_t{0}, &KeloStudioViewModel::favoriteCountChanged);
        publish(m_trashedCount, std::int64_t{0}, &KeloStudioViewModel::trashedCountChanged);
        publish(m_favoriteTOTPItems, std::vector<VaultItem>{}, &KeloStudioViewModel::favoriteTOTPItemsChanged);
        publish(m_envSecretItems, std::vector<VaultItem>{}, &KeloStudioViewModel::envSecretItemsChanged);
        publish(m_sshKeyItems, std::vector<VaultItem>{}, &KeloStudioViewModel::sshKeyItemsChanged);
        m_replacedDocuments.clear();
        return;
    }

    std::int64_t active = 0;
    std::int64_t favorites = 0;
    std::int64_t trashed = 0;
    std::map<VaultItemKind, std::int64_t> perKind;
    std::vector<const VaultItem*> sshKeys;
    std::vector<const VaultItem*> envBundles;
    std::vector<const VaultItem*> seededFavorites;
    std::vector<const VaultItem*> firstSeeded;
    constexpr std::size_t firstSeededLimit = 5;
    for (const VaultItem& item : m_document->items) {
        if (item.isTrashed()) {
            ++trashed;
            continue;
        }
        ++active;
        ++perKind[item.kind];
        if (item.isFavorite) {
            ++favorites;
        }
        if (item.kind == VaultItemKind::sshKey) {
            sshKeys.push_back(&item);
        } else if (item.kind == VaultItemKind::envSecret) {
            envBundles.push_back(&item);
        }
        if (!VornUnicodeText::isBlank(item.totpURI)) {
            if (item.isFavorite) {
                seededFavorites.push_back(&item);
            }
            if (firstSeeded.size() < firstSeededLimit) {
                firstSeeded.push_back(&item);
            }
        }
    }

    publish(m_activeItemCount, active, &KeloStudioViewModel::activeItemCountChanged);
    publish(m_categoryCounts, std::move(perKind), &KeloStudioViewModel::categoryCountsChanged);
    publish(m_favoriteCount, favorites, &KeloStudioViewModel::favoriteCountChanged);
    publish(m_trashedCount, trashed, &KeloStudioViewModel::trashedCountChanged);
    publishItems(m_envSecretItems, envBundles, onlyItem, &KeloStudioViewModel::envSecretItemsChanged);
    publishItems(m_sshKeyItems, sshKeys, onlyItem, &KeloStudioViewModel::sshKeyItemsChanged);
    publishItems(m_favoriteTOTPItems, seededFavorites.empty() ? firstSeeded : seededFavorites, onlyItem,
                 &KeloStudioViewModel::favoriteTOTPItemsChanged);
    recomputeFilteredItems();
    m_replacedDocuments.clear();
}

void KeloStudioViewModel::recomputeFilteredItems()
{
    if (!m_isUnlocked) {
        setFilteredItems({});
        return;
    }
    const std::vector<VaultItem>& items = m_document->items;
    if (!m_itemIndex.covers(items)) {
        m_itemIndex.rebuild(items);
    }
    // Folded once per keystroke; each item's folded text is kept from the document's last change.
    const std::string query = VaultItem::foldedSearchQuery(m_searchQuery);
    const auto matches = [&](std::size_t index) {
        return query.empty() || VaultItem::foldedTextMatches(m_itemIndex.searchText(index), query);
    };
    KeloItemList result;

    if (m_destination.kindOfPage() == KeloSidebarDestination::Case::trash) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].isTrashed() && matches(i)) {
                result.push_back(items[i]);
            }
        }
        result.stableSort([](const VaultItem& a, const VaultItem& b) {
            const auto distantPast = VaultItem::Date::min();
            return a.deletedAt.value_or(distantPast) > b.deletedAt.value_or(distantPast);
        });
        setFilteredItems(std::move(result));
        return;
    }

    // Walking the whole document in the sort order keeps the picked items in that order.
    for (const std::uint32_t i : m_itemIndex.order(items, m_sortMode)) {
        const VaultItem& item = items[i];
        if (item.isTrashed()) {
            continue;
        }
        switch (m_destination.kindOfPage()) {
        case KeloSidebarDestination::Case::category:
            if (item.kind != m_destination.categoryKind()) {
                continue;
            }
            break;
        case KeloSidebarDestination::Case::favorites:
            if (!item.isFavorite) {
                continue;
            }
            break;
        default:
            break;
        }
        if (m_environmentFilter && item.environment != *m_environmentFilter) {
            continue;
        }
        if (!matches(i)) {
            continue;
        }
        result.push_back(item);
    }
    setFilteredItems(std::move(result));
}

std::int64_t KeloStudioViewModel::count(VaultItemKind kind) const
{
    const auto found = m_categoryCounts.find(kind);
    return found == m_categoryCounts.end() ? 0 : found->second;
}

// ---- Settings, language, biometric status and auto-lock.

void KeloStudioViewModel::persistSettings()
{
    KeloSettings updated = m_settings;
    // While the active file holds no vault yet, the saved paths stay those of the last real one.
    if (m_vaultExists) {
        updated.activeVaultPath = m_activeVaultURL.string();
        updated.recentVaultPaths.clear();
        for (const Path& url : m_recentVaultURLs) {
            updated.recentVaultPaths.push_back(url.string());
        }
    }
    setSettings(updated);

    // One writer thread takes the snapshots in the order they were made, so the newest is the one left on disk.
    m_settingsWriter->start([store = m_settingsStore, snapshot = std::move(updated)]() { store->save(snapshot); });

    if (m_onHideDockIconChanged) {
        m_onHideDockIconChanged(m_settings.hideDockIcon);
    }
    syncAutoLockTimerState();
}

void KeloStudioViewModel::setLanguage(VornLanguage language)
{
    publishLanguage(language);
    KeloSettings updated = m_settings;
    updated.language = language;
    setSettings(std::move(updated));
    VornLanguages::setCurrent(language);
    persistSettings();
}

void KeloStudioViewModel::refreshBiometricStatusAsync()
{
    const Path url = m_activeVaultURL;
    runInBackground([this, store = m_vaultStore, biometric = m_biometric, url]() {
        const bool available = biometric->isTouchIDAvailable();
        const bool enrolled = available && biometric->hasBiometricCredentialNonBlocking(url);
        const bool keyslot = VaultRecoveryKeyslot(*store).hasRecoveryKeyslot(url);
        postToSelf([this, url, available, enrolled, keyslot]() {
            // A probe of a vault that is no longer the active one says nothing about the active one.
            if (m_activeVaultURL != url) {
                return;
            }
            setTouchIDAvailable(available);
            setTouchIDEnrolledForVault(enrolled);
            setHasRecoveryKeyslot(keyslot);
        });
    });
}

void KeloStudioViewModel::touchActivity()
{
    m_lastActivityDate = now();
}

void KeloStudioViewModel::syncAutoLockTimerState()
{
    m_autoLockTimer.reset();
    if (!m_isUnlocked || m_settings.autoLockMinutes <= 0) {
        return;
    }
    QPointer<KeloStudioViewModel> self(this);
    m_autoLockTimer = m_ports.timers->scheduleRepeating(autoLockCheckInterval, [self]() {
        if (self) {
            self->checkAutoLockIdleTimeout();
        }
    });
}

void KeloStudioViewModel::checkAutoLockIdleTimeout()
{
    const std::int64_t minutes = m_settings.autoLockMinutes;
    if (!m_isUnlocked || minutes <= 0) {
        m_autoLockTimer.reset();
        return;
    }
    // Compared in minutes when the limit in seconds would not fit: such a limit is never reached.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now() - m_lastActivityDate).count();
    constexpr std::int64_t secondsPerMinute = 60;
    if (minutes > std::numeric_limits<std::int64_t>::max() / secondsPerMinute) {
        return;
    }
    if (elapsed >= minutes * secondsPerMinute) {
        lockVault("idle timeout (" + toDecimal(minutes) + "m)");
    }
}

// ---- Clipboard copies and toasts.

void KeloStudioViewModel::copySecret(std::string_view value, std::string_view label)
{
    touchActivity();
    if (value.empty()) {
        return;
    }
    const std::int64_t seconds = m_settings.clipboardClearSeconds;
    const int clampedSeconds = static_cast<int>(std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<int>::max()));
    m_clipboardService->copyConcealed(value, label, clampedSeconds);
    const std::string count = toDecimal(seconds);
    showToast(t("Copied " + std::string(label) + " (concealed · auto-clears in " + count + "s)",
                std::string(label) + " kopyalandı (gizli · " + count + "sn sonra silinir)"),
              false);
}

void KeloStudioViewModel::copyItemSecret(const VaultItem& item, std::string_view label)
{
    std::string secret;
    try {
        secret = effectiveCopySecret(item);
    } catch (...) {
        touchActivity();
        showToast(KeloErrorText::describe(std::current_exception(), m_language), true);
        return;
    }
    copySecret(secret, label);
}

void KeloStudioViewModel::copyPlain(std::string_view value, std::string_view label)
{
    touchActivity();
    if (value.empty()) {
        return;
    }
    m_clipboardService->copyPlain(value);
    showToast(t("Copied " + std::string(label), std::string(label) + " kopyalandı"), false);
}

void KeloStudioViewModel::copyTOTP(const VaultItem& item)
{
    std::string code;
    try {
        const OTPConfiguration configuration = OTPEngine::parseURIOrSecret(item.totpURI);
        code = OTPEngine::snapshot(configuration, now()).code;
    } catch (...) {
        showToast(t("Invalid TOTP configuration", "Geçersiz TOTP yapılandırması"), true);
        return;
    }
    copySecret(code, item.title + " 2FA");
}

void KeloStudioViewModel::showToast(std::string message, bool isError)
{
    m_toastTask.reset();
    setToastMessage(std::move(message));
    setToastIsError(isError);
    // Only the newest toast's timer exists, so only it can hide the toast.
    QPointer<KeloStudioViewModel> self(this);
    m_toastTask = m_ports.timers->scheduleRepeating(toastLifetime, [self]() {
        if (!self) {
            return;
        }
        self->setToastMessage(std::nullopt);
        self->m_toastTask.reset();
    });
}
