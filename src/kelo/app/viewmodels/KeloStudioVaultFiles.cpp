#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"

#include <set>
#include <utility>

#include "kelo/app/services/KeloUserFiles.h"
#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/utilities/VornVisibleText.h"
#include "vornkit/utilities/VornUnicodeText.h"

KeloStudioVaultFiles::KeloStudioVaultFiles(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                                           KeloStudioSession& session, KeloStudioItems& items,
                                           KeloStudioDocumentAccess& documentAccess, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_settingsAndLinks(settingsAndLinks)
    , m_session(session)
    , m_items(items)
    , m_documentAccess(documentAccess)
{
    connect(&m_session, &KeloStudioSession::vaultFileOpened, this, [this](const Path& url) {
        setVaultExists(true);
        recordRecentVault(url);
        // After the session's own toast for the open vault, so the warning is the one left showing.
        vornPostQueued(this, [this, url] { warnIfOthersCanReplace(url); });
    });
    // A vault written before a later step of a create failed is there now; the lock screen offers to unlock it.
    connect(&m_session, &KeloStudioSession::vaultFileMayHaveChanged, this,
            [this] { setVaultExists(m_context.vaultStore()->vaultExists(activeVaultURL())); });
    connect(&m_session, &KeloStudioSession::locked, this, [this] { setShowImportExportSheet(false); });
}

const KeloStudioVaultFiles::Path& KeloStudioVaultFiles::activeVaultURL() const noexcept
{
    return m_session.vaultURL();
}

void KeloStudioVaultFiles::updateSavedVaultPaths()
{
    if (!m_savedActiveVault) {
        m_settingsAndLinks.setSavedVaultPaths(std::nullopt);
        return;
    }
    m_settingsAndLinks.setSavedVaultPaths(
        KeloStudioSettingsAndLinks::SavedVaultPaths{*m_savedActiveVault, m_recentVaultURLs});
}

const VornClock& KeloStudioVaultFiles::clock() const noexcept
{
    return *m_context.clock();
}

VornRandomSource& KeloStudioVaultFiles::randomSource() const noexcept
{
    return *m_context.random();
}

void KeloStudioVaultFiles::chooseActiveVault(const std::vector<std::string>& recentPaths,
                                             const std::optional<std::string>& savedActiveVault)
{
    if (savedActiveVault && !savedActiveVault->empty()) {
        m_session.setVaultURL(Path(*savedActiveVault));
    } else {
        m_session.setVaultURL(m_context.vaultStore()->defaultVaultURL());
    }
    m_vaultExists = m_context.vaultStore()->vaultExists(activeVaultURL());
    m_recentVaultURLs = normalizeRecentVaultURLs(recentPaths, activeVaultURL());
    if (m_vaultExists) {
        m_savedActiveVault = activeVaultURL();
    }
    updateSavedVaultPaths();
}

std::optional<KeloStudioVaultFiles::Path> KeloStudioVaultFiles::folderToShowBeside(const Path& vault) const
{
    const auto standard = [](const Path& path) {
        std::error_code error;
        const Path absolute = std::filesystem::absolute(path, error);
        return (error ? path : absolute).lexically_normal();
    };
    const Path folder = standard(vault).parent_path();
    if (folder == standard(m_context.vaultStore()->defaultVaultURL()).parent_path()) {
        return std::nullopt;
    }
    const Path& givenHome = m_context.ports().homeDirectory;
    const Path home = standard(givenHome.empty() ? VornPaths::homeDirectory() : givenHome);
    const Path relative = folder.lexically_relative(home);
    if (!home.empty() && !relative.empty() && *relative.begin() != "..") {
        return relative == "." ? Path("~") : Path("~") / relative;
    }
    return folder;
}

void KeloStudioVaultFiles::warnIfOthersCanReplace(const Path& vault)
{
    // Any folder on the way to the file, through a link to a vault kept elsewhere too: whoever can move one of
    // them away can put their own file in the vault's place.
    const std::optional<Path> open = VornPrivateFile::folderOpenToOtherWriters(vault);
    if (!open.has_value() || !m_warnedOpenVaults.insert(vault.string()).second) {
        return;
    }
    const Path& folder = *open;
    // Saving goes on: the user chose the folder, and moving the vault is theirs to decide.
    const std::string shown = VornVisibleText::line(folder.string());
    m_context.logger()->log(VornLogLevel::warn, "security",
                            "Vault folder " + shown + " can be written by other users");
    m_context.showToast(m_context.t("Other users can rename or delete files in " + shown +
                                        ". Keep this vault in a folder only you can write to.",
                                    shown + " klasöründeki dosyaları başka kullanıcılar yeniden adlandırabilir veya "
                                            "silebilir. Bu kasayı yalnızca sizin yazabildiğiniz bir klasörde tutun."),
                        true);
}

// ---- Published setters.

// The recent list's setter hands the settings the new paths before anyone hears of the change.

void KeloStudioVaultFiles::setActiveVaultURL(Path url)
{
    m_session.setVaultURL(std::move(url));
    emit activeVaultURLChanged();
}

void KeloStudioVaultFiles::setRecentVaultURLs(std::vector<Path> urls)
{
    m_recentVaultURLs = std::move(urls);
    updateSavedVaultPaths();
    emit recentVaultURLsChanged();
}

void KeloStudioVaultFiles::setVaultExists(bool value)
{
    m_vaultExists = value;
    emit vaultExistsChanged();
}

void KeloStudioVaultFiles::setShowImportExportSheet(bool value)
{
    m_context.publish(*this, m_showImportExportSheet, value, &KeloStudioVaultFiles::showImportExportSheetChanged);
}

// ---- The recent list and switching.

std::vector<KeloStudioVaultFiles::Path> KeloStudioVaultFiles::normalizeRecentVaultURLs(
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

void KeloStudioVaultFiles::recordRecentVault(const Path& url)
{
    std::vector<std::string> paths;
    paths.reserve(m_recentVaultURLs.size());
    for (const Path& recent : m_recentVaultURLs) {
        paths.push_back(recent.string());
    }
    std::vector<Path> normalized = normalizeRecentVaultURLs(paths, url);
    m_savedActiveVault = normalized.empty() ? url : normalized.front();
    KeloStudioSettingsAndLinks& settings = m_settingsAndLinks;
    // The saved active vault lags behind the active file until that file's vault opens.
    if (normalized != m_recentVaultURLs || settings.settings().activeVaultPath != m_savedActiveVault->string()) {
        setRecentVaultURLs(std::move(normalized));
        settings.persistSettings();
    } else {
        updateSavedVaultPaths();
    }
}

void KeloStudioVaultFiles::switchVaultFile(const Path& url)
{
    // A person asked for it (the switcher, a panel, a file opened from outside): the session ends as a lock they
    // asked for does, the editor's draft and a change no write can take put to them first; the switch follows
    // the lock, and never happens when they stay.
    if (!m_session.isUnlocked()) {
        // Nobody to ask about anything: an unlock under way is called off, and the log shows the switch.
        m_session.lockVault(std::string("switch vault"));
        makeActive(url);
        return;
    }
    m_session.requestLock(std::string("switch vault"), [this, url] { makeActive(url); });
}

void KeloStudioVaultFiles::makeActive(const Path& url)
{
    KeloStudioSession& session = m_session;
    setActiveVaultURL(url);
    setVaultExists(m_context.vaultStore()->vaultExists(url));
    session.unlockMethods().setHasRecoveryKeyslot(VaultRecoveryKeyslot(*m_context.vaultStore()).hasRecoveryKeyslot(url));
    session.unlockMethods().setTouchIDEnrolledForVault(false);
    // The file is remembered only once a vault opens there (vaultFileOpened): a file handed in from outside may be
    // anything (a FIFO, a file of zeros), and until it proves to be a vault the saved active vault and the recent
    // list keep pointing at real ones.
    session.refreshBiometricStatusAsync();
}

// ---- Panels, import, export and backups.

void KeloStudioVaultFiles::presentCreateNewVaultFilePanel()
{
    const std::shared_ptr<VornFileDialogs>& dialogs = m_context.ports().fileDialogs;
    if (!dialogs) {
        return;
    }
    VornFileDialogs::SaveRequest request;
    request.title = m_context.t("Create New VornKelo Vault (.vornvault)", "Yeni VornKelo Kasası Oluştur (.vornvault)");
    request.folder = m_context.vaultStore()->baseDirectory();
    request.proposedName = "work.vornvault";
    request.nameFilters = {"*.vornvault"};
    std::optional<Path> chosen = dialogs->chooseSaveLocation(request);
    if (!chosen || chosen->empty()) {
        return;
    }
    if (VornUnicodeText::lowercased(chosen->extension().string()) != ".vornvault") {
        *chosen += ".vornvault";
    }
    switchVaultFile(*chosen);
}

void KeloStudioVaultFiles::presentOpenVaultPanel()
{
    const std::shared_ptr<VornFileDialogs>& dialogs = m_context.ports().fileDialogs;
    if (!dialogs) {
        return;
    }
    VornFileDialogs::OpenRequest request;
    request.title = m_context.t("Open VornKelo Vault (.vornvault)", "VornKelo Kasası Aç (.vornvault)");
    request.nameFilters = {"*.vornvault"};
    const std::optional<Path> chosen = dialogs->chooseFile(request);
    if (!chosen || chosen->empty()) {
        return;
    }
    switchVaultFile(*chosen);
}

void KeloStudioVaultFiles::importItems(const std::vector<VaultItem>& items, std::string_view sourceLabel)
{
    if (!m_session.isUnlocked() || items.empty()) {
        return;
    }
    m_context.touchActivity();
    m_documentAccess.changeDocument(
        [&](VaultDocument& document) { document.items.insert(document.items.begin(), items.begin(), items.end()); },
        std::nullopt);
    m_items.revealItem(items.front().id);
    m_session.persistVault(true);
    const std::string count = std::to_string(items.size());
    const std::string label(sourceLabel);
    m_context.showToast(m_context.t("Imported " + count + " items from " + label,
                                    label + " kaynağından " + count + " öğe içe aktarıldı"),
                        false);
    m_context.logger()->log(VornLogLevel::info, "import", "Imported " + count + " items from " + label);
}

void KeloStudioVaultFiles::exportDotEnvFile(const VaultItem& item)
{
    const std::shared_ptr<VornFileDialogs>& dialogs = m_context.ports().fileDialogs;
    if (item.kind != VaultItemKind::envSecret || !dialogs) {
        return;
    }
    VornFileDialogs::SaveRequest request;
    request.title = m_context.t("Export .env File", ".env Dosyası Dışa Aktar");
    request.proposedName = ".env";
    request.showsHiddenFiles = true;
    const std::optional<Path> target = dialogs->chooseSaveLocation(request);
    if (!target || target->empty()) {
        return;
    }
    try {
        KeloUserFiles::exportPrivate(*target, ImportExportEngine::serializeDotEnv(item.envEntries));
    } catch (...) {
        m_context.showToast(m_context.describe(std::current_exception()), true);
        return;
    }
    m_context.showToast(m_context.t("Exported .env with 0600 permissions", ".env 0600 izinleriyle dışa aktarıldı"),
                        false);
}

void KeloStudioVaultFiles::exportEncryptedBackup()
{
    const std::shared_ptr<VaultSessionKey> key = m_session.currentSessionKey();
    const std::shared_ptr<VornFileDialogs>& dialogs = m_context.ports().fileDialogs;
    if (!key || !dialogs) {
        return;
    }
    VornFileDialogs::SaveRequest request;
    request.title = m_context.t("Export Encrypted .vornvault Backup", "Şifreli .vornvault Yedeği Dışa Aktar");
    request.proposedName = "VornKelo-Backup.vornvault";
    request.nameFilters = {"*.vornvault"};
    const std::optional<Path> target = dialogs->chooseSaveLocation(request);
    if (!target || target->empty()) {
        return;
    }
    std::string checksum;
    try {
        const std::vector<std::uint8_t> sealed =
            VaultCryptoEngine::encrypt(m_items.document(), *key, *m_context.random());
        KeloUserFiles::exportPrivate(*target, sealed);
        checksum = RecoveryKeyCodec::backupChecksum(sealed);
    } catch (...) {
        m_context.showToast(m_context.describe(std::current_exception()), true);
        return;
    }
    m_context.showToast(m_context.t("Backup saved · Checksum " + checksum, "Yedek kaydedildi · Sağlama " + checksum),
                        false);
}
