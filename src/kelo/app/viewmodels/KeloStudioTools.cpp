/*
 * Runs the studio's tools on the open vault: the audit with its workspace scan, the imports of
 * .env files and SSH keys, key generation, loading keys into ssh-agent, the command runner and the
 * live tile. Slow work goes to a worker through runInBackground and comes back through postToSelf,
 * where items and published values are changed. Work that ends in the vault notes
 * sessionGeneration at its start and drops its result if the vault is locked or another session is
 * open by then. The session's unlocked, locked and saved signals drive the start, the clean-up and
 * fresh audits.
 */
#include "kelo/app/viewmodels/KeloStudioTools.h"

#include <malloc.h>
#include <unistd.h>

#include <utility>

#include "kelo/app/services/KeloUserFiles.h"
#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/SSHKeyAndEnvServiceAgent.h"
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"
#include "kelo/core/services/SSHKeyAndEnvServiceLocalKeys.h"
#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

constexpr int workspaceScanDepth = 3;
constexpr std::size_t workspaceScanMaxFindings = 40;
// Handed to every audit, whether it follows a save or a scan.
constexpr std::int64_t staleThresholdDays = 180;
// 64 * 1024 is 65536 bytes, the limit importLocalSSHKey gives readText for a private key file.
constexpr std::uint64_t maxPrivateKeyFileBytes = 64 * 1024;

// Cuts out part from left to right and goes on at the place of the cut: ssh-ed25519 without ssh-
// is ed25519. A match that a cut forms with letters before it is not found, so sssh-sh- ends as
// ssh-. The part must not be empty: find would match it at the same place forever.
std::string removingAll(std::string text, std::string_view part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
    return text;
}

} // namespace

// The context and the three other parts are referred to, not owned, so they must outlive this
// object.
KeloStudioTools::KeloStudioTools(KeloStudioContext& context, KeloStudioSession& session, KeloStudioItems& items,
                                 KeloStudioDocumentAccess& documentAccess, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_session(session)
    , m_items(items)
    , m_documentAccess(documentAccess)
{
    m_envRunnerWorkingDir = m_context.ports().homeDirectory.string();
    connect(&m_session, &KeloStudioSession::unlocked, this, &KeloStudioTools::beginSession);
    connect(&m_session, &KeloStudioSession::locked, this, &KeloStudioTools::endSession);
    // The tile goes out at once with the new item count and the report still in place; the audit
    // publishes it again when its own report is stored.
    connect(&m_session, &KeloStudioSession::saved, this, [this] {
        refreshDidezoriroAudit(false);
        publishLiveTile();
    });
    // The first .env bundle stored becomes the runner's when it has none.
    connect(&m_items, &KeloStudioItems::itemStored, this, [this](const VaultItem& item) {
        // A bundle already chosen is left alone, so storing a second one does not change what the
        // runner uses.
        if (item.kind == VaultItemKind::envSecret && !m_envRunnerItemID) {
            setEnvRunnerItemID(item.id);
        }
    });
}

KeloStudioTools::~KeloStudioTools() = default;

// Sets the runner to the first bundle, or to none, so an id from an earlier session does not
// linger. The tile does not wait for the audit: endSession cleared the last report, so it carries
// no health score until the first audit ends and publishes again.
void KeloStudioTools::beginSession()
{
    const KeloItemList& bundles = m_items.envSecretItems();
    setEnvRunnerItemID(bundles.empty() ? std::nullopt : std::optional<VornUUID>(bundles.front().id));
    refreshDidezoriroAudit(false);
    refreshSSHStudio();
    publishLiveTile();
}

// Calls off what still runs and clears what was shown from the vault. The tile goes last, so it is
// built after the report is gone. The command's handle is cancelled but kept: the run's own
// outcome, arriving with an old generation, resets it and lowers the running flag.
void KeloStudioTools::endSession()
{
    if (m_didezoriroTask) {
        m_didezoriroTask->cancel();
        m_didezoriroTask.reset();
    }
    // A worker still winding down holds its own share of the audit session, so dropping this one
    // cannot pull it away. The first audit after the next unlock makes a new one.
    m_auditSession.reset();
    // The scan's result belongs to the session that ends here; the next one must not wait on it for its audit.
    if (m_scanningAudit) {
        m_scanningAudit.reset();
        setIsScanningDidezoriro(false);
    }
    if (m_activeEnvCancellation) {
        m_activeEnvCancellation->cancel();
    }
    setDidezoriroReport(std::nullopt);
    setEnvRunnerOutput(std::string());
    publishLiveTile();
}

// The unlock's scratch (the file read and decrypted, the decoded text, the lists and the audit's working copies)
// is freed by now, each block overwritten as it went, which leaves its pages resident: the allocator would keep
// them, and a later session, placing its blocks elsewhere, would keep them beside its own. They go back to the
// system, on a worker, so each unlock ends as large as the first.
void KeloStudioTools::releaseUnlockScratch()
{
    m_context.runInBackground([] { ::malloc_trim(0); });
}

// ---- Published setters.

void KeloStudioTools::setDidezoriroReport(std::optional<VaultDidezoriroReport> report)
{
    // The report it replaces holds copies of many items: they are freed on a worker, not between two frames.
    auto replaced = std::make_shared<std::optional<VaultDidezoriroReport>>(std::move(m_didezoriroReport));
    // The old report has to be moved out before this call, or it would be freed here. After the
    // move the member still counts as having a value, though a moved-from one, so nothing may read
    // it until publish has put the new report in.
    publish(m_didezoriroReport, std::move(report), &KeloStudioTools::didezoriroReportChanged);
    if (replaced->has_value()) {
        m_context.runInBackground([replaced = std::move(replaced)]() mutable { replaced.reset(); });
    }
}

void KeloStudioTools::setIsScanningDidezoriro(bool value)
{
    publish(m_isScanningDidezoriro, value, &KeloStudioTools::isScanningDidezoriroChanged);
}

void KeloStudioTools::setAgentIdentities(std::vector<SSHAgentIdentity> identities)
{
    publish(m_agentIdentities, std::move(identities), &KeloStudioTools::agentIdentitiesChanged);
}

void KeloStudioTools::setLocalSSHKeys(std::vector<LocalSSHKeyFile> keys)
{
    publish(m_localSSHKeys, std::move(keys), &KeloStudioTools::localSSHKeysChanged);
}

// None means that no bundle is chosen, and runSecretEnvCommand then asks for one.
void KeloStudioTools::setEnvRunnerItemID(std::optional<VornUUID> id)
{
    publish(m_envRunnerItemID, std::move(id), &KeloStudioTools::envRunnerItemIDChanged);
}

// Kept as given; runSecretEnvCommand passes it through expandHome at each run.
void KeloStudioTools::setEnvRunnerWorkingDir(std::string folder)
{
    publish(m_envRunnerWorkingDir, std::move(folder), &KeloStudioTools::envRunnerWorkingDirChanged);
}

void KeloStudioTools::setEnvRunnerCommand(std::string command)
{
    publish(m_envRunnerCommand, std::move(command), &KeloStudioTools::envRunnerCommandChanged);
}

void KeloStudioTools::setEnvRunnerOutput(std::string output)
{
    publish(m_envRunnerOutput, std::move(output), &KeloStudioTools::envRunnerOutputChanged);
}

// None while a command runs: the code is reset when a run starts and set when it ends with a
// result.
void KeloStudioTools::setEnvRunnerLastExitCode(std::optional<std::int32_t> code)
{
    publish(m_envRunnerLastExitCode, code, &KeloStudioTools::envRunnerLastExitCodeChanged);
}

// Raised once a run has its handle, and lowered by its outcome or, sooner, by stopEnvCommand.
void KeloStudioTools::setIsRunningEnvCommand(bool value)
{
    publish(m_isRunningEnvCommand, value, &KeloStudioTools::isRunningEnvCommandChanged);
}

// ---- The live tile.

KeloLiveTilePublisher& KeloStudioTools::liveTilePublisher()
{
    // Made on first use from the telemetry bus, which must be set in the ports by then, as it is
    // dereferenced here. Withdrawing and waiting go through here too, so they also make the
    // publisher when no tile was published before.
    if (!m_liveTilePublisher) {
        m_liveTilePublisher = std::make_unique<KeloLiveTilePublisher>(*m_context.ports().telemetryBus);
    }
    return *m_liveTilePublisher;
}

void KeloStudioTools::publishLiveTile()
{
    KeloLiveTileState state;
    state.isUnlocked = m_session.isUnlocked();
    // Without a report the score is left unset, so the tile of a locked studio shows none.
    if (m_didezoriroReport) {
        state.healthScore = m_didezoriroReport->healthScore;
    }
    state.activeItemCount = m_items.activeItemCount();
    liveTilePublisher().publish(
        KeloLiveTilePublisher::makeTile(state, m_context.now(), static_cast<std::int32_t>(::getpid())));
}

void KeloStudioTools::withdrawLiveTile()
{
    liveTilePublisher().withdraw();
}

void KeloStudioTools::waitForLiveTileWrites()
{
    liveTilePublisher().waitForIdle();
}

// ---- Didezoriro refresh and exposed .env import.

void KeloStudioTools::refreshDidezoriroAudit(bool scanWorkspaceEnv)
{
    // One audit is current at a time: a new one cancels the one before, and a cancelled task's
    // report is thrown away. A plain audit goes over the document with the exposed files already
    // known, while a scan looks for them anew first.
    if (!m_session.isUnlocked()) {
        return;
    }
    if (!scanWorkspaceEnv && m_scanningAudit) {
        // A scan the user asked for runs on; when it ends it audits the document again if it changed meanwhile.
        return;
    }
    if (m_didezoriroTask) {
        m_didezoriroTask->cancel();
    }
    auto task = std::make_shared<KeloTaskHandle>();
    m_didezoriroTask = task;
    // The known findings are carried over, or the audit after a simple save would report no
    // exposed files until the next scan.
    std::vector<ExposedEnvFileFinding> previous;
    if (m_didezoriroReport) {
        previous = m_didezoriroReport->exposedEnvFiles;
    }
    if (scanWorkspaceEnv) {
        // A second scan may replace a running one. Its task then stands here, so the first one
        // finds on its return that it no longer matches and leaves the scanning flag up.
        m_scanningAudit = task;
        setIsScanningDidezoriro(true);
    }
    // Both are noted before the work starts. The generation tells later whether the result still
    // belongs to the open session, the revision whether the document changed during a scan.
    const std::uint64_t generation = m_session.sessionGeneration();
    const std::uint64_t revision = m_items.documentRevision();
    // The session's first report ends the unlock's work.
    const bool endsUnlock = !m_didezoriroReport.has_value();
    if (!m_auditSession) {
        m_auditSession = std::make_shared<VaultDidezoriroAuditor::Session>();
    }
    // The document is lent, not copied: a change made meanwhile copies it first.
    m_context.runInBackground([this, task, generation, revision, scanWorkspaceEnv, endsUnlock,
                               document = m_documentAccess.sharedDocument(),
                               session = m_auditSession, previous = std::move(previous),
                               roots = m_context.toolPorts().workspaceRoots, clock = m_context.clock(),
                               random = m_context.random()]() mutable {
        std::optional<VaultDidezoriroReport> report;
        const std::vector<ExposedEnvFileFinding> findings =
            scanWorkspaceEnv ? SSHKeyAndEnvService::scanWorkspaceForExposedEnvFiles(roots, workspaceScanDepth,
                                                                                    workspaceScanMaxFindings)
                             : previous;
        // The folder scan is given no cancel check, so a task called off during it is noticed
        // here: the audit is skipped and the report stays empty.
        if (!task->isCancelled()) {
            // A lock calls the task off: the audit stops between items and lets go of the vault at once.
            report = session->auditUnlessCancelled(*document, findings, clock->now(), staleThresholdDays, {}, *random,
                                                   [&task] { return task->isCancelled(); });
        }
        // Let go before the report is taken, so the next edit finds the document unshared.
        document.reset();
        session.reset();
        m_context.postToSelf(
            [this, task, generation, revision, scanWorkspaceEnv, endsUnlock, report = std::move(report)]() mutable {
                // A scan that ends without storing its report still ends: the flag must not stay up.
                if (m_scanningAudit == task) {
                    m_scanningAudit.reset();
                    setIsScanningDidezoriro(false);
                }
                // Being unlocked is not enough. After a lock and another unlock the vault is open
                // again, but the generation differs and the report would describe the earlier
                // session.
                if (!report || task->isCancelled() || !m_session.isUnlocked() ||
                    generation != m_session.sessionGeneration()) {
                    return;
                }
                if (m_didezoriroTask == task) {
                    m_didezoriroTask.reset();
                }
                // The report is stored before the two steps that read it: the tile takes its score
                // from it, and the repeated audit below its findings.
                setDidezoriroReport(std::move(report));
                publishLiveTile();
                // Set when no report existed as this audit began. If a second audit cancels the
                // first, it began without a report too, so the scratch is still released once one
                // of them succeeds.
                if (endsUnlock) {
                    releaseUnlockScratch();
                }
                if (scanWorkspaceEnv && revision != m_items.documentRevision()) {
                    // Saves during the scan left the audit to it: audit the document as it is now with its findings.
                    refreshDidezoriroAudit(false);
                }
            });
    });
}

// The finding is copied into the work, because a new report may replace the caller's list before
// the file is read. If the vault is locked meanwhile, the parsed entries are dropped without a
// toast.
void KeloStudioTools::importExposedEnvFile(const ExposedEnvFileFinding& finding)
{
    if (!m_session.isUnlocked()) {
        return;
    }
    const std::uint64_t generation = m_session.sessionGeneration();
    // The file is read and parsed on the worker (a .env may be megabytes); only the item is made here.
    m_context.runInBackground([this, finding, generation, random = m_context.random()]() {
        std::optional<std::string> text;
        // An exception leaves text empty, and so does text that is not UTF-8; both end in the same
        // toast about a file that could not be read.
        try {
            text = KeloUserFiles::readText(finding.fileURL, KeloUserFiles::maxDotEnvBytes);
        } catch (...) {
        }
        // The file may have changed since the scan read it; text that is not UTF-8 cannot be read as .env.
        if (text && !VornUtf8::isValid(*text)) {
            vornSecureWipe(*text);
            text.reset();
        }
        // Noted before parsing, since an empty list of entries alone would not tell an unreadable
        // file from one without keys.
        const bool wasRead = text.has_value();
        std::size_t skippedLines = 0;
        std::vector<EnvEntry> entries;
        if (text) {
            entries = ImportExportEngine::parseDotEnv(*text, *random, &skippedLines);
            // The text holds the secrets in the clear, so it is overwritten as soon as the entries
            // are taken from it.
            vornSecureWipe(*text);
        }
        m_context.postToSelf([this, finding, generation, wasRead, skippedLines, entries = std::move(entries)]() mutable {
            if (!m_session.isUnlocked() || generation != m_session.sessionGeneration()) {
                return;
            }
            // Folder and file names are bytes, not text: the vault can only store them as valid UTF-8.
            const std::string shownPath = VornUtf8::repaired(finding.displayPath);
            if (!wasRead) {
                m_context.showToast(m_context.t("Could not read " + shownPath, shownPath + " okunamadı"), true);
                return;
            }
            // A line holding a NUL cannot reach a process environment; the user hears that it was left out.
            const std::string skipped = std::to_string(skippedLines);
            // One skipped line gives "Left out 1 line", three give "Left out 3 lines", and none
            // leaves the note empty. The note begins with a space because it follows a full stop
            // in both toasts below.
            const std::string skippedNote =
                skippedLines == 0
                    ? std::string()
                    : m_context.t(" Left out " + skipped + (skippedLines == 1 ? " line" : " lines") +
                                      " holding a NUL character.",
                                  " NUL karakteri içeren " + skipped + " satır dışarıda bırakıldı.");
            // No empty item is made. If lines were skipped, the user hears why nothing came in; a
            // file with neither entries nor skipped lines ends here without a toast.
            if (entries.empty()) {
                if (skippedLines > 0) {
                    m_context.showToast(m_context.t("No keys imported from " + shownPath + ".",
                                                    shownPath + " dosyasından anahtar içe aktarılmadı.") +
                                            skippedNote,
                                        true);
                }
                return;
            }
            const std::string fileName = VornUtf8::repaired(finding.fileURL.filename().string());
            const std::string folderName = VornUtf8::repaired(finding.fileURL.parent_path().filename().string());
            // For shop/.env.production the title is "shop (.env.production)" and the environment
            // is production, because the file name contains prod. The letters may stand anywhere
            // in the name but must be lower case: .env and .env.PROD both become development.
            VaultItem item =
                VaultItem::makeNew(VaultItemKind::envSecret, folderName + " (" + fileName + ")",
                                   fileName.find("prod") != std::string::npos ? SecretEnvironment::production
                                                                              : SecretEnvironment::development,
                                   *m_context.clock(), *m_context.random());
            item.url = shownPath;
            item.envEntries = std::move(entries);
            item.notes = "Imported from " + shownPath;
            item.tags = {"dotenv", "imported"};
            // Counted from the item, as entries has been moved into it.
            const std::string count = std::to_string(item.envEntries.size());
            // Stored first and revealed second, because revealItem is given only the id and the
            // item has to be there to be found.
            m_items.upsertItem(item);
            m_items.revealItem(item.id, KeloSidebarDestination::category(VaultItemKind::envSecret));
            m_context.showToast(m_context.t("Imported " + count + " keys from " + shownPath,
                                            shownPath + " dosyasından " + count + " anahtar içe aktarıldı") +
                                    (skippedLines == 0 ? std::string() : "." + skippedNote),
                                false);
        });
    });
}

// ---- SSH studio.

void KeloStudioTools::refreshSSHStudio()
{
    // The folder setting is read here and a copy goes to the worker. No session check guards the
    // result: the agent's identities and the key files come from the user's account, not from the
    // vault, so they are published whether or not it has been locked meanwhile.
    m_context.runInBackground([this, sshDirectory = m_context.toolPorts().sshDirectory]() {
        std::vector<SSHAgentIdentity> identities = SSHKeyAndEnvService::listAgentIdentities();
        std::vector<LocalSSHKeyFile> keys = SSHKeyAndEnvService::listLocalSSHKeys(sshDirectory);
        m_context.postToSelf([this, identities = std::move(identities), keys = std::move(keys)]() mutable {
            setAgentIdentities(std::move(identities));
            setLocalSSHKeys(std::move(keys));
        });
    });
}

// Makes the pair on a worker and stores it as a new item back on the studio's thread. Activity is
// counted at the request, not when the key is ready.
void KeloStudioTools::generateAndSaveSSHKey(std::string title, SSHKeyType keyType, std::string comment)
{
    if (!m_session.isUnlocked()) {
        return;
    }
    m_context.touchActivity();
    const std::uint64_t generation = m_session.sessionGeneration();
    m_context.runInBackground([this, title = std::move(title), keyType, comment = std::move(comment), generation]() {
        std::optional<GeneratedSSHKeyPair> pair;
        // Carries an exception from the worker to the studio's thread, where describe turns it
        // into the toast. Either the pair or the error is set, so a missing pair means there is an
        // error to show.
        std::exception_ptr error;
        try {
            pair = SSHKeyAndEnvService::generateSSHKeyPair(keyType, comment, "");
        } catch (...) {
            error = std::current_exception();
        }
        m_context.postToSelf([this, title, keyType, pair = std::move(pair), error, generation]() {
            // The key belongs to the session that asked for it: never into the placeholder or another vault.
            if (!m_session.isUnlocked() || generation != m_session.sessionGeneration()) {
                return;
            }
            if (!pair) {
                m_context.showToast(m_context.describe(error), true);
                return;
            }
            const std::string typeText(rawValue(pair->keyType));
            // Two type names are in use. The requested one, in capitals, serves only as the title
            // of a key left unnamed; the one the finished pair reports goes into the item, its
            // tag, the toast and the log.
            const std::string upper = VornUnicodeText::uppercased(rawValue(keyType));
            VaultItem item = VaultItem::makeNew(
                VaultItemKind::sshKey, VornUnicodeText::isBlank(title) ? "SSH Key (" + upper + ")" : title,
                SecretEnvironment::development, *m_context.clock(), *m_context.random());
            // The comment as the public key file got it, without the controls it was cleaned of.
            item.username = pair->comment;
            item.ssh.edit().privateKey = pair->privateKeyPEM;
            item.ssh.edit().publicKey = pair->publicKeyOpenSSH;
            item.ssh.edit().fingerprint = pair->fingerprintSHA256;
            item.ssh.edit().keyType = typeText;
            item.tags = {"ssh", typeText};
            m_items.upsertItem(item);
            const std::string pairUpper = VornUnicodeText::uppercased(typeText);
            m_context.showToast(m_context.t("Generated " + pairUpper + " keypair in vault",
                                            pairUpper + " anahtar çifti kasada oluşturuldu"),
                                false);
            m_context.logger()->log(VornLogLevel::info, "ssh", "Generated SSH keypair (" + typeText + ")");
        });
    });
}

// Hands the item's private key to ssh-agent for the given time. Key and title are copied into the
// work, because the item is only a reference and may change before the worker runs. Nothing is
// stored in the vault, so the outcome is shown whatever session is open by then.
void KeloStudioTools::loadSSHKeyIntoAgent(const VaultItem& item, long long lifetimeSeconds)
{
    m_context.touchActivity();
    if (VornUnicodeText::isBlank(item.ssh->privateKey)) {
        m_context.showToast(m_context.t("No private key stored in this item.", "Bu öğede özel anahtar yok."), true);
        return;
    }
    m_context.runInBackground([this, privateKey = item.ssh->privateKey, title = item.title, lifetimeSeconds]() {
        std::exception_ptr error;
        try {
            SSHKeyAndEnvService::loadKeyIntoSSHAgent(privateKey, lifetimeSeconds);
        } catch (...) {
            error = std::current_exception();
        }
        m_context.postToSelf([this, title, lifetimeSeconds, error]() {
            if (error) {
                m_context.showToast(m_context.describe(error), true);
                return;
            }
            // The agent now holds one more key, so its list is read again.
            refreshSSHStudio();
            // Whole minutes, rounded down: 3600 seconds show as 60m and 90 seconds as 1m.
            const std::string minutes = std::to_string(lifetimeSeconds / 60);
            m_context.showToast(m_context.t("Loaded '" + title + "' into ssh-agent (expires in " + minutes + "m)",
                                            "'" + title + "' ssh-agent'a yüklendi (" + minutes + "dk geçerli)"),
                                false);
            m_context.logger()->log(VornLogLevel::info, "ssh", "Loaded SSH key into ssh-agent via stdin pipe");
        });
    });
}

// The public half is taken from the key as it was listed, while the private half is read from its
// file now, on a worker. A key listed without a private key file gives an item with an empty
// private key.
void KeloStudioTools::importLocalSSHKey(const LocalSSHKeyFile& key)
{
    if (!m_session.isUnlocked()) {
        return;
    }
    const std::uint64_t generation = m_session.sessionGeneration();
    m_context.runInBackground([this, key, generation]() {
        std::string privateKey;
        if (key.privateKeyURL) {
            try {
                privateKey = KeloUserFiles::readText(*key.privateKeyURL, maxPrivateKeyFileBytes);
            } catch (...) {
                // An unreadable private half leaves an item with the public half only.
            }
            // So does one that is not text: the vault holds only valid UTF-8.
            if (!VornUtf8::isValid(privateKey)) {
                privateKey.clear();
            }
        }
        m_context.postToSelf([this, key, generation, privateKey = std::move(privateKey)]() {
            if (!m_session.isUnlocked() || generation != m_session.sessionGeneration()) {
                return;
            }
            // The name and the path are file names, which may hold any bytes.
            const std::string name = VornUtf8::repaired(key.name);
            VaultItem item = VaultItem::makeNew(VaultItemKind::sshKey, name, SecretEnvironment::development,
                                                *m_context.clock(), *m_context.random());
            item.username = VornUtf8::repaired(key.comment);
            item.ssh.edit().privateKey = privateKey;
            item.ssh.edit().publicKey = VornUtf8::repaired(key.publicKeyText);
            item.ssh.edit().fingerprint = VornUtf8::repaired(key.fingerprint);
            // A listed type of ssh-ed25519 is stored as ed25519; one without ssh- in it stays as
            // it is.
            item.ssh.edit().keyType = VornUtf8::repaired(removingAll(key.keyType, "ssh-"));
            item.notes = "Imported from " + VornUtf8::repaired(key.publicKeyURL.string());
            item.tags = {"ssh", "local"};
            m_items.upsertItem(item);
            m_context.showToast(m_context.t("Imported '" + name + "' into vault", "'" + name + "' kasaya aktarıldı"),
                                false);
        });
    });
}

// ---- Environment runner.

void KeloStudioTools::runSecretEnvCommand()
{
    // The checks come first, each but this one with its own toast. Then the run starts and the
    // console shows a header line, which the finished run replaces with its full text.
    if (!m_session.isUnlocked()) {
        return;
    }
    m_context.touchActivity();
    // The pointer leads into the document, so it is used only within this call. The entries are
    // copied into the request, and later edits to the bundle do not reach a running command. An id
    // that findItem does not know gives the same toast as no choice.
    const VaultItem* bundle = m_envRunnerItemID ? m_documentAccess.findItem(*m_envRunnerItemID) : nullptr;
    if (bundle == nullptr) {
        m_context.showToast(m_context.t("Select a .env Secret Bundle first.", "Önce bir .env Sır Paketi seçin."), true);
        return;
    }
    // Only this run's copy is trimmed; the published command stays as it was entered.
    const std::string command = VornUnicodeText::trimmed(m_envRunnerCommand);
    if (command.empty()) {
        m_context.showToast(m_context.t("Enter a command to run.", "Çalıştırmak için bir komut girin."), true);
        return;
    }
    if (!m_runnerSession) {
        m_runnerSession = std::make_unique<KeloRunnerSession>();
    }
    if (m_runnerSession->isRunning()) {
        // One command at a time: two runs would write over each other's console.
        m_context.showToast(m_context.t("A command is already running. Stop it first.",
                                        "Bir komut zaten çalışıyor. Önce onu durdurun."),
                            true);
        return;
    }
    const std::string home = m_context.ports().homeDirectory.string();
    KeloRunRequest request{command, KeloRunnerSession::expandHome(m_envRunnerWorkingDir, home), bundle->envEntries};
    // Taken before the request is moved into start, for the header line at the end.
    const std::size_t entryCount = request.entries.size();
    const std::uint64_t generation = m_session.sessionGeneration();
    // This run's handle, known once start returns (before any result can reach this thread).
    auto runHandle = std::make_shared<std::shared_ptr<VornProcessCancellation>>();
    std::shared_ptr<VornProcessCancellation> cancellation =
        m_runnerSession->start(std::move(request), [this, command, generation, runHandle](KeloRunOutcome outcome) {
            // Posted on, so that the published values are changed on the studio's thread whichever
            // thread the runner calls back on.
            m_context.postToSelf([this, command, generation, runHandle, outcome = std::move(outcome)]() {
                if (generation != m_session.sessionGeneration()) {
                    // Started before a lock: the console the lock cleared stays clear, and a run started since
                    // keeps its own state.
                    if (m_activeEnvCancellation == *runHandle) {
                        setIsRunningEnvCommand(false);
                        m_activeEnvCancellation.reset();
                    }
                    return;
                }
                if (!outcome.result) {
                    // The error is added below the header already shown, while a run with a result
                    // replaces the whole text. The exit code stays none, as it was set at the
                    // start.
                    setEnvRunnerOutput(m_envRunnerOutput + "\nError: " + m_context.describe(outcome.error) + "\n");
                    setIsRunningEnvCommand(false);
                    m_activeEnvCancellation.reset();
                    return;
                }
                const EnvCommandRunResult& result = *outcome.result;
                const std::string duration = VornPlainText::fixed(result.durationSeconds, 2) + "s";
                // The header is written again, now with the duration. The number here is the run's
                // own count of injected keys, while the header at the start gives the number of
                // entries in the bundle.
                std::string text = "$ " + command + "  [" + std::to_string(result.injectedKeyCount) +
                                   " secrets injected · " + duration + "]\n";
                // The note stands ahead of the output, where the dropped bytes would have been.
                if (outcome.droppedStdoutBytes > 0) {
                    const std::string dropped = std::to_string(outcome.droppedStdoutBytes);
                    text += m_context.t("[… " + dropped + " earlier bytes of output not shown]\n",
                                        "[… çıktının önceki " + dropped + " baytı gösterilmiyor]\n");
                }
                text += result.stdoutRedacted;
                if (!result.stderrRedacted.empty()) {
                    // The mark needs a line of its own: output that ends in "done" without a line
                    // break gets one before [stderr]. With no output at all, the header's line
                    // break is enough and no blank line appears.
                    if (!text.ends_with('\n')) {
                        text += "\n";
                    }
                    text += "[stderr]\n" + result.stderrRedacted;
                }
                setEnvRunnerOutput(std::move(text));
                setEnvRunnerLastExitCode(result.exitCode);
                setIsRunningEnvCommand(false);
                m_activeEnvCancellation.reset();
                // The log gets the key count and the exit code; the command and its output stay
                // out of it, as they may hold private text.
                m_context.logger()->log(VornLogLevel::info, "env-runner",
                                        "Executed command with " + std::to_string(result.injectedKeyCount) +
                                            " injected env secrets (exit " + std::to_string(result.exitCode) + ")");
            });
        });
    // Without a handle there is no run to follow, so the flag, the exit code and the console stay
    // as they were.
    if (!cancellation) {
        return;
    }
    *runHandle = cancellation;
    m_activeEnvCancellation = std::move(cancellation);
    // Setting these after start cannot overwrite a result: even the outcome of a very short run
    // waits until this function has returned to the event loop.
    setIsRunningEnvCommand(true);
    setEnvRunnerLastExitCode(std::nullopt);
    setEnvRunnerOutput("$ " + command + "  [" + std::to_string(entryCount) + " secrets injected via env]\n");
}

// Asks the run to end and lowers the flag without waiting for it. The handle stays until the
// outcome arrives. A new run is refused by the runner session's own state, not by this flag, so a
// command entered right after a stop may still be told that one is running.
void KeloStudioTools::stopEnvCommand()
{
    if (m_activeEnvCancellation) {
        m_activeEnvCancellation->cancel();
    }
    setIsRunningEnvCommand(false);
}

// Blocks the caller until the runner is idle, and returns at once if no command was started yet.
// The outcome is posted separately, so the console may get its final text only after this has
// returned.
void KeloStudioTools::waitForEnvCommand()
{
    if (m_runnerSession) {
        m_runnerSession->waitUntilIdle();
    }
}
