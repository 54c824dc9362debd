/*
 * Changes the studio's settings and language, saves them, and opens things outside the studio: the
 * command-line link, the sibling apps, web pages and the file choosers. The current values live in
 * the context; a change is published there first, and persistSettings then hands a snapshot to a
 * background writer. What the writer learns, a failure or the name of a file set aside, comes back
 * through postToSelf. The outward actions go through the context's ports, and where a port is
 * empty they show a toast, return nothing or fall back to a default.
 */
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include <memory>
#include <optional>
#include <utility>

#include <QPointer>

#include "kelo/app/services/KeloSSHHostCheck.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/utilities/VornVisibleText.h"

KeloStudioSettingsAndLinks::KeloStudioSettingsAndLinks(KeloStudioContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
}

// Writes the context's fields directly and not through publish, so no change signal goes out from
// here. It has to run before other parts read the settings or the language, since they would not
// hear of the new values.
void KeloStudioSettingsAndLinks::loadSettings()
{
    KeloSettingsStore::Loaded found = m_context.settingsStore()->loadReporting();
    m_readProblem = found.problem;
    // A folder in the file's place makes every save fail: the notice at the start has said so already.
    m_saveProblemTold = found.problem == KeloSettingsStore::Problem::notAFile;
    KeloSettings loaded = std::move(found.settings);
    // While the language follows the system, the one stored in the file gives way to
    // VornLanguages::current(), and the next save writes that one. The context's language is then
    // taken from the same value, so the two agree from the start.
    if (VornLanguages::isFollowingSystem()) {
        loaded.language = VornLanguages::current();
    }
    m_context.m_language = loaded.language;
    m_context.m_settings = std::move(loaded);
}

// ---- Settings and language.

std::optional<std::string> KeloStudioSettingsAndLinks::settingsReadNotice() const
{
    const std::string path = VornVisibleText::line(m_context.settingsStore()->settingsURL().string());
    switch (m_readProblem) {
    case KeloSettingsStore::Problem::none:
        return std::nullopt;
    case KeloSettingsStore::Problem::damaged:
        // One problem has two wordings. The name is filled only after a save has set the damaged
        // file aside; until then the text tells what the next save will do.
        // settingsReadNoticeChanged is the sign to ask for the text again.
        if (!m_setAsideName.empty()) {
            const std::string aside = VornVisibleText::line(m_setAsideName);
            return t("Your settings could not be read from " + path +
                         ", so VornKelo started with default settings. That file is now kept aside as " + aside +
                         ". If your vault is not the one shown, open it from the vault menu.",
                     "Ayarlarınız " + path +
                         " dosyasından okunamadı; VornKelo varsayılan ayarlarla başladı. O dosya artık " + aside +
                         " olarak kenarda duruyor. Kasanız gösterilen değilse kasa menüsünden açın.");
        }
        return t("Your settings could not be read from " + path +
                     ", so VornKelo started with default settings. The next save keeps that file aside as "
                     "settings.json.corrupt-<date>. If your vault is not the one shown, open it from the vault menu.",
                 "Ayarlarınız " + path +
                     " dosyasından okunamadı; VornKelo varsayılan ayarlarla başladı. Sonraki kayıt o dosyayı "
                     "settings.json.corrupt-<tarih> olarak kenara alır. Kasanız gösterilen değilse kasa menüsünden "
                     "açın.");
    case KeloSettingsStore::Problem::notAFile:
        return t("Settings cannot be saved: " + path +
                     " is a folder or another entry, not a file. VornKelo started with default settings, and changes "
                     "last only until it quits. Remove or rename it to keep your settings.",
                 "Ayarlar kaydedilemiyor: " + path +
                     " bir dosya değil, klasör ya da başka bir öğe. VornKelo varsayılan ayarlarla başladı ve "
                     "değişiklikler yalnızca kapanana kadar geçerli. Ayarlarınızın saklanması için onu silin ya da "
                     "yeniden adlandırın.");
    }
    return std::nullopt; // unreachable
}

void KeloStudioSettingsAndLinks::reportSaveFailure()
{
    // exchange raises the flag and returns its old value, so the first failure goes on to the
    // toast and each later one returns here. When loadSettings found a folder in the file's place,
    // the flag is already up and no toast appears.
    if (std::exchange(m_saveProblemTold, true)) {
        return;
    }
    // One line: the path and the reason are in the log.
    m_context.showToast(t("Settings could not be saved; changes last until VornKelo quits. The log says why.",
                          "Ayarlar kaydedilemedi; değişiklikler VornKelo kapanana kadar geçerli. Nedeni günlükte."),
                        true);
}

// Replaces the settings as a whole, in memory; writing them to disk is left to persistSettings. To
// change one field, copy settings(), edit the copy and pass it in, as setLanguage does.
void KeloStudioSettingsAndLinks::setSettings(KeloSettings settings)
{
    m_context.publish(*this, m_context.m_settings, std::move(settings), &KeloStudioSettingsAndLinks::settingsChanged);
}

void KeloStudioSettingsAndLinks::publishLanguage(VornLanguage language)
{
    m_context.publish(*this, m_context.m_language, language, &KeloStudioSettingsAndLinks::languageChanged);
}

std::string KeloStudioSettingsAndLinks::t(std::string_view en, std::string_view tr) const
{
    return m_context.t(en, tr);
}

// Merges the vault paths into a copy of the settings, publishes the copy and queues the same
// values for the disk, so memory and file agree. It returns without waiting for the write, whose
// outcome arrives later.
void KeloStudioSettingsAndLinks::persistSettings()
{
    KeloSettings updated = settings();
    // Without saved paths, those already in the settings stay, so a save made before there is a
    // vault does not erase the last known one. When present, they replace the list as a whole: two
    // recent vaults here leave exactly two entries, however many there were.
    if (m_savedVaultPaths) {
        updated.activeVaultPath = m_savedVaultPaths->activeVault.string();
        updated.recentVaultPaths.clear();
        for (const Path& url : m_savedVaultPaths->recentVaults) {
            updated.recentVaultPaths.push_back(url.string());
        }
    }
    // Passed as a copy, because updated itself is moved into the writer's snapshot below. The
    // snapshot is the writer's own, so later changes to the settings cannot reach a write under
    // way.
    setSettings(updated);

    // One writer thread takes the snapshots in the order they were made, so the newest is the one left on disk.
    m_context.runSettingsWrite([this, store = m_context.settingsStore(), snapshot = std::move(updated)]() {
        std::filesystem::path setAside;
        const bool saved = store->save(snapshot, &setAside);
        // The result and the set-aside name are checked apart from each other, so the notice
        // learns the name even when save returned false.
        if (!saved) {
            m_context.postToSelf([this] { reportSaveFailure(); });
        }
        if (!setAside.empty()) {
            m_context.postToSelf([this, name = setAside.filename().string()] {
                m_setAsideName = name;
                emit settingsReadNoticeChanged();
            });
        }
    });

    // Runs on every save, also when the value is the same as before, so the callback must bear
    // being told the same thing twice.
    if (m_onHideDockIconChanged) {
        m_onHideDockIconChanged(settings().hideDockIcon);
    }
    emit settingsSaved();
}

// The order matters. The language is published first, so that t() already answers in it, and the
// settings receive it before persistSettings copies them; otherwise the old language would go to
// disk.
void KeloStudioSettingsAndLinks::setLanguage(VornLanguage language)
{
    publishLanguage(language);
    KeloSettings updated = settings();
    updated.language = language;
    setSettings(std::move(updated));
    VornLanguages::setCurrent(language);
    persistSettings();
}

// ---- Command-line link and sibling apps.

KeloStudioSettingsAndLinks::Path KeloStudioSettingsAndLinks::cliSymlinkURL()
{
    // A static function has no ports to ask, so this is the link under the home folder VornPaths
    // gives, while commandLineLink() follows the ports.
    return KeloCommandLineLink::linkPathIn(VornPaths::homeDirectory());
}

// Built anew on each call from the ports as they are then, so no state has to be kept in step. The
// link path and the candidate list fall back to their defaults separately: a test may set one and
// leave the other empty.
KeloCommandLineLink KeloStudioSettingsAndLinks::commandLineLink() const
{
    const KeloStudioPorts& ports = m_context.ports();
    const KeloStudioToolPorts& toolPorts = m_context.toolPorts();
    const Path& home = ports.homeDirectory;
    return KeloCommandLineLink(toolPorts.cliLinkPath.empty() ? KeloCommandLineLink::linkPathIn(home)
                                                             : toolPorts.cliLinkPath,
                               toolPorts.cliToolCandidates.empty() ? KeloCommandLineLink::standardToolCandidates(home)
                                                                   : toolPorts.cliToolCandidates);
}

bool KeloStudioSettingsAndLinks::isCLISymlinkInstalled() const
{
    return commandLineLink().isInstalled();
}

// The user hears the outcome either way, as an error toast unless the status is linked.
void KeloStudioSettingsAndLinks::installOrRepairCLISymlink()
{
    const KeloCommandLineLink::Outcome outcome = commandLineLink().installOrRepair();
    const bool linked = outcome.status == KeloCommandLineLink::Status::linked;
    m_context.showToast(KeloCommandLineLink::message(outcome, language()), !linked);
    if (linked) {
        m_context.logger()->log(VornLogLevel::info, "cli", "Installed CLI symlink at ~/.local/bin/vornkelo");
    }
}

// An item without a connect URL ends this before activity is counted or the clipboard is touched.
// Otherwise the password is copied before the link is handed over, so it can be pasted as soon as
// the other app is up; a failed opening does not take it back here.
void KeloStudioSettingsAndLinks::openInVornQuery(const VaultItem& item)
{
    const std::optional<std::string> url = item.vornQueryConnectURL();
    if (!url) {
        return;
    }
    m_context.touchActivity();
    if (!item.password.empty()) {
        m_context.copySecret(item.password, item.title + " DB Password");
    }
    const KeloStudioToolPorts& toolPorts = m_context.toolPorts();
    const auto failed = [self = QPointer<KeloStudioSettingsAndLinks>(this)] {
        if (self) {
            self->m_context.showToast(self->t("Could not open VornQuery: no application handles its links.",
                                              "VornQuery açılamadı: bağlantılarını açacak bir uygulama yok."),
                                      true);
        }
    };
    if (!toolPorts.openDeepLink) {
        failed();
        return;
    }
    // The desktop's answer may come later: a failure then still gets its toast, unless the studio is gone.
    toolPorts.openDeepLink(*url, [failed](bool opened) {
        if (!opened) {
            failed();
        }
    });
}

void KeloStudioSettingsAndLinks::openInVornShell(const VaultItem& item)
{
    m_context.touchActivity();
    if (item.kind == VaultItemKind::sshKey) {
        const std::optional<std::string> command = KeloSSHHostCheck::sshCommand(item.url);
        if (!command) {
            // The user pastes this into a shell: only a plain host name may go there.
            m_context.showToast(t("This item's host is not a plain host name; no SSH command was copied.",
                                  "Bu öğenin sunucusu düz bir sunucu adı değil; SSH komutu kopyalanmadı."),
                                true);
            return;
        }
        m_context.copyPlain(*command, "SSH Command");
    }
    KeloStudioToolPorts& toolPorts = m_context.toolPorts();
    // Made on first use and kept in the tool ports, so later calls share it. A runtime put there
    // beforehand is used as it is.
    if (!toolPorts.suiteRuntime) {
        toolPorts.suiteRuntime = std::make_shared<VornSuiteAppRuntime>();
    }
    if (toolPorts.suiteRuntime->isInstalled(VornSuiteApp::vornShell)) {
        (void)toolPorts.suiteRuntime->launch(VornSuiteApp::vornShell);
    } else {
        m_context.showToast(
            t("Copied SSH command (VornShell not installed)", "SSH komutu kopyalandı (VornShell kurulu değil)"), false);
    }
}

// ---- Web addresses and file choosers.

bool KeloStudioSettingsAndLinks::openWebURL(std::string_view url)
{
    m_context.touchActivity();
    // The opener itself refuses every scheme but http and https.
    const KeloStudioPorts& ports = m_context.ports();
    const auto failed = [self = QPointer<KeloStudioSettingsAndLinks>(this)] {
        if (self) {
            self->m_context.showToast(
                self->t("Could not open the page: no web browser or link handler is available.",
                        "Sayfa açılamadı: web tarayıcısı ya da bağlantıyı açacak bir uygulama yok."),
                true);
        }
    };
    if (!ports.urlOpener) {
        failed();
        return false;
    }
    // The desktop's opener answers when it has finished, later and on this thread; an answer given at once is
    // also the result.
    auto answer = std::make_shared<std::optional<bool>>();
    // The callback holds its own share of answer, so one that comes after this function has
    // returned still writes to live memory. An answer during the call is the result; with none
    // yet, the result is true. An opener that refuses at once gives the toast and false, while one
    // that fails a second later gives true now and the toast then.
    ports.urlOpener->open(url, [failed, answer](bool opened) {
        *answer = opened;
        if (!opened) {
            failed();
        }
    });
    return answer->value_or(true);
}

std::optional<KeloStudioSettingsAndLinks::Path> KeloStudioSettingsAndLinks::chooseFileToOpen(
    const VornFileDialogs::OpenRequest& request)
{
    m_context.touchActivity();
    const KeloStudioPorts& ports = m_context.ports();
    if (!ports.fileDialogs) {
        return std::nullopt;
    }
    std::optional<Path> chosen = ports.fileDialogs->chooseFile(request);
    // An empty path counts as cancelled, so a caller that gets a value also has a path.
    if (!chosen || chosen->empty()) {
        return std::nullopt;
    }
    return chosen;
}

std::optional<KeloStudioSettingsAndLinks::Path> KeloStudioSettingsAndLinks::chooseFileToSave(
    const VornFileDialogs::SaveRequest& request)
{
    m_context.touchActivity();
    const KeloStudioPorts& ports = m_context.ports();
    // As in chooseFileToOpen, missing panels, a cancelled panel and an empty path all end as
    // nullopt, and the caller cannot tell them apart.
    if (!ports.fileDialogs) {
        return std::nullopt;
    }
    std::optional<Path> chosen = ports.fileDialogs->chooseSaveLocation(request);
    if (!chosen || chosen->empty()) {
        return std::nullopt;
    }
    return chosen;
}
