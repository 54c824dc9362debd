/*
 * Carries out studio work that reaches beyond the open document: planned commands, the live tile,
 * the audit, SSH keys, the environment runner, file panels, exports and the command-line link.
 * Slow work takes one path: a method checks its conditions, gives the worker its own values
 * through runInBackground, and changes model state only in the part posted back by postToSelf.
 * Work bound to a session notes m_sessionGeneration first and drops a result that comes back under
 * another number. New items end in upsertItem, which also saves. Audit and runner keep a handle of
 * the current run, so a late result cannot clear a newer run's state.
 */
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "kelo/app/services/KeloSSHHostCheck.h"
#include "kelo/app/services/KeloUserFiles.h"
#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"
#include "kelo/core/services/SSHKeyAndEnvServiceLocalKeys.h"
#include "kelo/core/services/SSHKeyAndEnvServiceAgent.h"
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

// Passed to scanWorkspaceForExposedEnvFiles together with the limit below; an audit without a scan
// uses neither, since it takes over the findings of the last report.
constexpr int workspaceScanDepth = 3;
constexpr std::size_t workspaceScanMaxFindings = 40;
// Given to the audit after a scan and after a plain save alike, so both judge the same item by the
// same age.
constexpr std::int64_t staleThresholdDays = 180;
// 64 * 1024 = 65536 bytes, the cap importLocalSSHKey gives readText. A read that throws there does
// not stop the import; it only leaves the private half out.
constexpr std::uint64_t maxPrivateKeyFileBytes = 64 * 1024;

// The SSH page leaves the switch by break and shares the last return, so a value outside the
// enumerators lands there too. There is no default, which lets a compiler that checks enum
// switches point here when a page is added.
KeloSidebarDestination destinationFor(KeloCommandPage page)
{
    switch (page) {
    case KeloCommandPage::allItems:
        return KeloSidebarDestination::allItems();
    case KeloCommandPage::generator:
        return KeloSidebarDestination::generator();
    case KeloCommandPage::didezoriro:
        return KeloSidebarDestination::didezoriro();
    case KeloCommandPage::sshAndEnv:
        break;
    }
    return KeloSidebarDestination::sshAndEnv();
}

// Erases in place and searches on from the same position, because the rest of the text has moved
// up to it: "ssh-ed25519" without "ssh-" gives "ed25519". A match that only forms across the gap,
// starting before that position, stays: "ssssh-h-" ends as "ssh-". The part must not be empty,
// since an empty one is found at every position, erases nothing and the loop would not end.
std::string removingAll(std::string text, std::string_view part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
    return text;
}

} // namespace

// Replaces the whole set at once. Work already in the background keeps what it captured, such as
// the workspace roots of a running scan; the next call reads the new ports.
void KeloStudioViewModel::setToolPorts(KeloStudioToolPorts ports) { m_toolPorts = std::move(ports); }

// ---- URL and suite commands.

void KeloStudioViewModel::handleURLCommand(const KeloURLCommand& command)
{
    // The router decides from the lock state and the item lists alone and returns a plan; the
    // effects happen in carryOut, so links and suite messages act in the same way.
    carryOut(KeloCommandRouter::plan(command, {m_isUnlocked, m_document->items, m_envSecretItems}));
}

void KeloStudioViewModel::handleSuiteCommand(const VornSuiteCommandEnvelope& envelope)
{
    carryOut(KeloCommandRouter::plan(envelope, {m_isUnlocked, m_document->items, m_envSecretItems}));
}

// Applies the parts the plan has set, in a fixed order. The lock must come first: closeSession
// puts in the placeholder document and empties the search query, so a query or page set before it
// would be lost or belong to the closed vault.
void KeloStudioViewModel::carryOut(const KeloCommandPlan& plan)
{
    if (plan.logMessage) {
        m_logger->log(VornLogLevel::info, "suite", *plan.logMessage);
    }
    if (plan.lockReason) {
        lockVault(*plan.lockReason);
    }
    // The callback may be unset, for instance before a window has registered one; the plan's other
    // steps still run.
    if (plan.showStudio && m_onOpenStudioRequested) {
        m_onOpenStudioRequested();
    }
    if (plan.page) {
        setDestination(destinationFor(*plan.page));
    }
    if (plan.searchQuery) {
        setSearchQuery(*plan.searchQuery);
    }
    if (plan.toggleQuickSearch && m_onToggleQuickSearchHUD) {
        m_onToggleQuickSearchHUD();
    }
    if (plan.copyTOTPItemID) {
        // The plan carries only an id, so the item is looked up again here. After a lock in the
        // same plan the document is the placeholder, and an id that is not found is passed over.
        if (const VaultItem* item = findItem(*plan.copyTOTPItemID)) {
            // A copy, so the argument stays valid even if the call changes the document that
            // findItem points into.
            copyTOTP(VaultItem(*item));
        }
    }
    if (plan.beginNewItemKind) {
        beginNewItem(*plan.beginNewItemKind);
    }
    if (plan.refreshAuditWithWorkspaceScan) {
        // With true this starts a workspace scan and cancels an audit still running; a plain
        // refresh would give way to a scan already under way.
        refreshDidezoriroAudit(true);
    }
    if (plan.refreshSSHStudio) {
        refreshSSHStudio();
    }
    if (plan.envRunnerItemID) {
        setEnvRunnerItemID(*plan.envRunnerItemID);
    }
}

// ---- The live tile.

KeloLiveTilePublisher& KeloStudioViewModel::liveTilePublisher()
{
    // Made at first use. Publishing, withdrawing and waiting all come through here, so they act on
    // one and the same publisher. The telemetry bus port must be set by then, because it is
    // dereferenced.
    if (!m_liveTilePublisher) {
        m_liveTilePublisher = std::make_unique<KeloLiveTilePublisher>(*m_ports.telemetryBus);
    }
    return *m_liveTilePublisher;
}

void KeloStudioViewModel::publishLiveTile()
{
    KeloLiveTileState state;
    state.isUnlocked = m_isUnlocked;
    // Without a report the state keeps its default score. closeSession clears the report before it
    // publishes, so the tile of a locked vault does not carry the score of the vault just closed.
    if (m_didezoriroReport) {
        state.healthScore = m_didezoriroReport->healthScore;
    }
    // A stored count, not one taken from the document here. finishUnlock and closeSession
    // therefore call recomputeAllCaches before they publish.
    state.activeItemCount = m_activeItemCount;
    liveTilePublisher().publish(KeloLiveTilePublisher::makeTile(state, now(), static_cast<std::int32_t>(::getpid())));
}

void KeloStudioViewModel::withdrawLiveTile() { liveTilePublisher().withdraw(); }

void KeloStudioViewModel::waitForLiveTileWrites() { liveTilePublisher().waitForIdle(); }

// ---- Didezoriro refresh and exposed .env import.

void KeloStudioViewModel::refreshDidezoriroAudit(bool scanWorkspaceEnv)
{
    // Audits the document on a worker. With a scan it first collects fresh .env findings; without
    // one it reuses those of the stored report, so a save costs no walk through the workspace.
    // With a locked vault there is nothing to audit.
    if (!m_isUnlocked) {
        return;
    }
    if (!scanWorkspaceEnv && m_scanningAudit) {
        // A scan the user asked for runs on; when it ends it audits the document again if it changed meanwhile.
        return;
    }
    // Only the newest audit may store its report. Cancelling sets a mark that the older task reads
    // before it audits and again before it stores; its thread is not stopped.
    if (m_didezoriroTask) {
        m_didezoriroTask->cancel();
    }
    auto task = std::make_shared<KeloTaskHandle>();
    m_didezoriroTask = task;
    std::vector<ExposedEnvFileFinding> previous;
    // Taken on this thread, since the worker must not read the model's report while it may be
    // replaced. With no report yet the audit starts from an empty list.
    if (m_didezoriroReport) {
        previous = m_didezoriroReport->exposedEnvFiles;
    }
    // The task is remembered so that only the latest scan lowers the flag. If scan B starts while
    // A runs, B's task takes this place; when A ends it finds another task here and leaves the
    // flag up for B.
    if (scanWorkspaceEnv) {
        m_scanningAudit = task;
        setIsScanningDidezoriro(true);
    }
    // The two numbers answer different questions on return: the generation tells whether the
    // session is still the same, the revision whether the document was saved while the audit ran.
    const std::uint64_t generation = m_sessionGeneration;
    const std::uint64_t revision = m_documentRevision;
    // Kept from one audit to the next within a session and dropped by closeSession. The worker
    // holds its own share, so a lock during an audit does not destroy it underneath.
    if (!m_auditSession) {
        m_auditSession = std::make_shared<VaultDidezoriroAuditor::Session>();
    }
    // The document is shared, not copied: a change made meanwhile copies it first (see writableDocument).
    runInBackground([this, task, generation, revision, scanWorkspaceEnv,
                     document = std::shared_ptr<const VaultDocument>(m_document), session = m_auditSession,
                     previous = std::move(previous), roots = m_toolPorts.workspaceRoots, clock = m_clock,
                     random = m_random]() mutable {
        std::optional<VaultDidezoriroReport> report;
        const std::vector<ExposedEnvFileFinding> findings =
            scanWorkspaceEnv ? SSHKeyAndEnvService::scanWorkspaceForExposedEnvFiles(roots, workspaceScanDepth,
                                                                                    workspaceScanMaxFindings)
                             : previous;
        // The scan takes no handle, so a cancel during it is noticed only here, once it has
        // returned; the audit itself is then skipped and the report stays empty.
        if (!task->isCancelled()) {
            report = session->audit(*document, findings, clock->now(), staleThresholdDays, {}, *random);
        }
        // Let go before the report is taken, so the next edit finds the document unshared.
        document.reset();
        session.reset();
        postToSelf([this, task, generation, revision, scanWorkspaceEnv, report = std::move(report)]() mutable {
            // A scan that ends without storing its report still ends: the flag must not stay up.
            if (m_scanningAudit == task) {
                m_scanningAudit.reset();
                setIsScanningDidezoriro(false);
            }
            // m_isUnlocked alone would not do: after a lock and a quick new unlock it is true
            // again, but the report describes the earlier session. The generation catches that
            // case.
            if (!report || task->isCancelled() || !m_isUnlocked || generation != m_sessionGeneration) {
                return;
            }
            if (m_didezoriroTask == task) {
                m_didezoriroTask.reset();
            }
            setDidezoriroReport(std::move(report));
            publishLiveTile();
            // Example: the scan starts at revision 7 and a save makes it 8. That save's own
            // refresh returned early because of the scan, so revision 8 is audited here. This must
            // follow the clearing of m_scanningAudit, or the same early return would stop it, and
            // it runs once only, because the call passes false.
            if (scanWorkspaceEnv && revision != m_documentRevision) {
                // Saves during the scan left the audit to it: audit the document as it is now with its findings.
                refreshDidezoriroAudit(false);
            }
        });
    });
}

void KeloStudioViewModel::importExposedEnvFile(const ExposedEnvFileFinding& finding)
{
    // Reads and checks the file on a worker, then parses it and stores the item on the model's
    // thread. A read that throws, or a file beyond maxDotEnvBytes that the reader refuses, leaves
    // the text unset and ends in the error toast.
    if (!m_isUnlocked) {
        return;
    }
    const std::uint64_t generation = m_sessionGeneration;
    runInBackground([this, finding, generation]() {
        std::optional<std::string> text;
        try {
            text = KeloUserFiles::readText(finding.fileURL, KeloUserFiles::maxDotEnvBytes);
        } catch (...) {
        }
        // The file may have changed since the scan read it; text that is not UTF-8 cannot be read as .env.
        if (text && !VornUtf8::isValid(*text)) {
            text.reset();
        }
        postToSelf([this, finding, generation, text = std::move(text)]() {
            if (!m_isUnlocked || generation != m_sessionGeneration) {
                return;
            }
            // Folder and file names are bytes, not text: the vault can only store them as valid UTF-8.
            const std::string shownPath = VornUtf8::repaired(finding.displayPath);
            if (!text) {
                showToast(t("Could not read " + shownPath, shownPath + " okunamadı"), true);
                return;
            }
            std::vector<EnvEntry> entries = ImportExportEngine::parseDotEnv(*text, *m_random);
            // A file that yields no entry, such as one with comments only, ends here without an
            // item and without a toast.
            if (entries.empty()) {
                return;
            }
            const std::string fileName = VornUtf8::repaired(finding.fileURL.filename().string());
            const std::string folderName = VornUtf8::repaired(finding.fileURL.parent_path().filename().string());
            // The title joins folder and file: shop/.env.production becomes "shop
            // (.env.production)". The environment is read from the file name alone and in lower
            // case: "prod" in it means production, while ".env.local", or a plain ".env" in a
            // folder named prod, gives development.
            VaultItem item = VaultItem::makeNew(VaultItemKind::envSecret, folderName + " (" + fileName + ")",
                                                fileName.find("prod") != std::string::npos
                                                    ? SecretEnvironment::production
                                                    : SecretEnvironment::development,
                                                *m_clock, *m_random);
            item.url = shownPath;
            item.envEntries = std::move(entries);
            item.notes = "Imported from " + shownPath;
            item.tags = {"dotenv", "imported"};
            // Counted from the item, because the entries have just been moved out of the local
            // list.
            const std::string count = std::to_string(item.envEntries.size());
            upsertItem(item);
            setDestination(KeloSidebarDestination::category(VaultItemKind::envSecret));
            showToast(t("Imported " + count + " keys from " + shownPath,
                        shownPath + " dosyasından " + count + " anahtar içe aktarıldı"),
                      false);
        });
    });
}

// ---- SSH studio.

void KeloStudioViewModel::refreshSSHStudio()
{
    // Agent and key folder lie outside the vault, so there is no lock check and no generation
    // check: a result that arrives after a lock is stored too. When two refreshes overlap, the one
    // posted last stays.
    runInBackground([this, sshDirectory = m_toolPorts.sshDirectory]() {
        std::vector<SSHAgentIdentity> identities = SSHKeyAndEnvService::listAgentIdentities();
        std::vector<LocalSSHKeyFile> keys = SSHKeyAndEnvService::listLocalSSHKeys(sshDirectory);
        postToSelf([this, identities = std::move(identities), keys = std::move(keys)]() mutable {
            setAgentIdentities(std::move(identities));
            setLocalSSHKeys(std::move(keys));
        });
    });
}

void KeloStudioViewModel::generateAndSaveSSHKey(std::string title, SSHKeyType keyType, std::string comment)
{
    if (!m_isUnlocked) {
        return;
    }
    touchActivity();
    const std::uint64_t generation = m_sessionGeneration;
    runInBackground([this, title = std::move(title), keyType, comment = std::move(comment), generation]() {
        // When the worker ends, either pair or error is set. The error travels as a pointer, since
        // it is described in the posted part, with the model's language and its toast.
        std::optional<GeneratedSSHKeyPair> pair;
        std::exception_ptr error;
        try {
            pair = SSHKeyAndEnvService::generateSSHKeyPair(keyType, comment, "");
        } catch (...) {
            error = std::current_exception();
        }
        postToSelf([this, title, keyType, comment, pair = std::move(pair), error, generation]() {
            // The key belongs to the session that asked for it: never into the placeholder or another vault.
            if (!m_isUnlocked || generation != m_sessionGeneration) {
                return;
            }
            if (!pair) {
                showToast(KeloErrorText::describe(error, m_language), true);
                return;
            }
            const std::string typeText(rawValue(pair->keyType));
            const std::string upper = VornUnicodeText::uppercased(rawValue(keyType));
            // The fallback title uses the type that was asked for, while the stored type and the
            // tag come from the pair that was made. With a raw value of "ed25519" a blank title
            // becomes "SSH Key (ED25519)".
            VaultItem item = VaultItem::makeNew(VaultItemKind::sshKey,
                                                VornUnicodeText::isBlank(title) ? "SSH Key (" + upper + ")" : title,
                                                SecretEnvironment::development, *m_clock, *m_random);
            item.username = comment;
            item.sshPrivateKey = pair->privateKeyPEM;
            item.sshPublicKey = pair->publicKeyOpenSSH;
            item.sshFingerprint = pair->fingerprintSHA256;
            item.sshKeyType = typeText;
            item.tags = {"ssh", typeText};
            upsertItem(item);
            const std::string pairUpper = VornUnicodeText::uppercased(typeText);
            showToast(t("Generated " + pairUpper + " keypair in vault", pairUpper + " anahtar çifti kasada oluşturuldu"),
                      false);
            // Only the key type goes into the log, not the title, the comment or any part of the
            // key.
            m_logger->log(VornLogLevel::info, "ssh", "Generated SSH keypair (" + typeText + ")");
        });
    });
}

void KeloStudioViewModel::loadSSHKeyIntoAgent(const VaultItem& item, long long lifetimeSeconds)
{
    // Works from the item handed in and makes no session check, because nothing is written to the
    // vault; the outcome is reported even if a lock came in between.
    touchActivity();
    if (VornUnicodeText::isBlank(item.sshPrivateKey)) {
        showToast(t("No private key stored in this item.", "Bu öğede özel anahtar yok."), true);
        return;
    }
    // The key and title are copied, since the item is a reference that may be gone before the
    // worker runs.
    runInBackground([this, privateKey = item.sshPrivateKey, title = item.title, lifetimeSeconds]() {
        std::exception_ptr error;
        try {
            SSHKeyAndEnvService::loadKeyIntoSSHAgent(privateKey, lifetimeSeconds);
        } catch (...) {
            error = std::current_exception();
        }
        postToSelf([this, title, lifetimeSeconds, error]() {
            if (error) {
                showToast(KeloErrorText::describe(error, m_language), true);
                return;
            }
            refreshSSHStudio();
            // Whole minutes, rounded down: 3600 seconds show as 60, 90 as 1, and anything under a
            // minute as 0.
            const std::string minutes = std::to_string(lifetimeSeconds / 60);
            showToast(t("Loaded '" + title + "' into ssh-agent (expires in " + minutes + "m)",
                        "'" + title + "' ssh-agent'a yüklendi (" + minutes + "dk geçerli)"),
                      false);
            m_logger->log(VornLogLevel::info, "ssh", "Loaded SSH key into ssh-agent via stdin pipe");
        });
    });
}

void KeloStudioViewModel::importLocalSSHKey(const LocalSSHKeyFile& key)
{
    if (!m_isUnlocked) {
        return;
    }
    const std::uint64_t generation = m_sessionGeneration;
    runInBackground([this, key, generation]() {
        std::string privateKey;
        // A key without a private file is imported as well. Its item has an empty private key,
        // which loadSSHKeyIntoAgent refuses with a toast.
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
        postToSelf([this, key, generation, privateKey = std::move(privateKey)]() {
            if (!m_isUnlocked || generation != m_sessionGeneration) {
                return;
            }
            // The name and the path are file names, which may hold any bytes.
            const std::string name = VornUtf8::repaired(key.name);
            VaultItem item = VaultItem::makeNew(VaultItemKind::sshKey, name, SecretEnvironment::development,
                                                *m_clock, *m_random);
            item.username = VornUtf8::repaired(key.comment);
            // The other texts are repaired, this one is not: a replaced byte would leave a key
            // that looks present but does not work, so the worker emptied it instead.
            item.sshPrivateKey = privateKey;
            item.sshPublicKey = VornUtf8::repaired(key.publicKeyText);
            item.sshFingerprint = VornUtf8::repaired(key.fingerprint);
            // "ssh-rsa" is stored as "rsa"; a type name without that prefix stays as it is.
            item.sshKeyType = VornUtf8::repaired(removingAll(key.keyType, "ssh-"));
            item.notes = "Imported from " + VornUtf8::repaired(key.publicKeyURL.string());
            item.tags = {"ssh", "local"};
            upsertItem(item);
            showToast(t("Imported '" + name + "' into vault", "'" + name + "' kasaya aktarıldı"), false);
        });
    });
}

// ---- Environment runner.

void KeloStudioViewModel::runSecretEnvCommand()
{
    // Starts the user's command with the entries of the chosen bundle. It needs an open vault, a
    // bundle that still exists, a command and an idle runner, tested in that order; each miss
    // except the lock is told by a toast.
    if (!m_isUnlocked) {
        return;
    }
    touchActivity();
    // The stored id may name an item deleted since; that counts as no choice. The pointer leads
    // into the document, so it is used only here, before anything can change it.
    const VaultItem* bundle = m_envRunnerItemID ? findItem(*m_envRunnerItemID) : nullptr;
    if (bundle == nullptr) {
        showToast(t("Select a .env Secret Bundle first.", "Önce bir .env Sır Paketi seçin."), true);
        return;
    }
    // Trimmed first, so a command made of spaces counts as empty.
    const std::string command = VornUnicodeText::trimmed(m_envRunnerCommand);
    if (command.empty()) {
        showToast(t("Enter a command to run.", "Çalıştırmak için bir komut girin."), true);
        return;
    }
    if (!m_runnerSession) {
        // Made at the first command and kept, so that isRunning and waitForEnvCommand ask the same
        // session that started it.
        m_runnerSession = std::make_unique<KeloRunnerSession>();
    }
    if (m_runnerSession->isRunning()) {
        // One command at a time: two runs would write over each other's console.
        showToast(t("A command is already running. Stop it first.", "Bir komut zaten çalışıyor. Önce onu durdurun."),
                  true);
        return;
    }
    // An empty port means the real home folder, the same rule as in commandLineLink.
    const std::string home = m_ports.homeDirectory.empty() ? VornPaths::homeDirectory().string()
                                                            : m_ports.homeDirectory.string();
    KeloRunRequest request{command, KeloRunnerSession::expandHome(m_envRunnerWorkingDir, home), bundle->envEntries};
    // Counted now, because the request is moved into start and the console header below still
    // needs the number.
    const std::size_t entryCount = request.entries.size();
    const std::uint64_t generation = m_sessionGeneration;
    // This run's handle, known once start returns (before any result can reach this thread).
    auto runHandle = std::make_shared<std::shared_ptr<VornProcessCancellation>>();
    // The callback changes no model state itself; it only posts. It holds a pointer to the
    // handle's place rather than the handle, since the handle does not exist until start has
    // returned.
    std::shared_ptr<VornProcessCancellation> cancellation = m_runnerSession->start(
        std::move(request), [this, command, generation, runHandle](KeloRunOutcome outcome) {
            postToSelf([this, command, generation, runHandle, outcome = std::move(outcome)]() {
                if (generation != m_sessionGeneration) {
                    // Started before a lock: the console the lock cleared stays clear, and a run started since
                    // keeps its own state.
                    if (m_activeEnvCancellation == *runHandle) {
                        setIsRunningEnvCommand(false);
                        m_activeEnvCancellation.reset();
                    }
                    return;
                }
                // The error is added below the header already on the console. The exit code stays
                // unset, as it was left at the start.
                if (!outcome.result) {
                    setEnvRunnerOutput(m_envRunnerOutput + "\nError: " +
                                       KeloErrorText::describe(outcome.error, m_language) + "\n");
                    setIsRunningEnvCommand(false);
                    m_activeEnvCancellation.reset();
                    return;
                }
                const EnvCommandRunResult& result = *outcome.result;
                char duration[64];
                // A run of 1.5 seconds shows as "1.50s".
                std::snprintf(duration, sizeof duration, "%.2fs", result.durationSeconds);
                // The text is built from the start and replaces the header shown while the command
                // ran, so the console does not show both.
                std::string text = "$ " + command + "  [" + std::to_string(result.injectedKeyCount) +
                                   " secrets injected · " + duration + "]\n";
                // Placed before the output, because the dropped bytes are its beginning.
                if (outcome.droppedStdoutBytes > 0) {
                    const std::string dropped = std::to_string(outcome.droppedStdoutBytes);
                    text += t("[… " + dropped + " earlier bytes of output not shown]\n",
                              "[… çıktının önceki " + dropped + " baytı gösterilmiyor]\n");
                }
                text += result.stdoutRedacted;
                if (!result.stderrRedacted.empty()) {
                    // The header and the dropped-bytes notice end in a newline, so with empty
                    // output none is added; one is needed only when the output stops in the middle
                    // of a line.
                    if (!text.ends_with('\n')) {
                        text += "\n";
                    }
                    text += "[stderr]\n" + result.stderrRedacted;
                }
                setEnvRunnerOutput(std::move(text));
                setEnvRunnerLastExitCode(result.exitCode);
                setIsRunningEnvCommand(false);
                m_activeEnvCancellation.reset();
                // The log gets the count and the exit code, not the command or its output.
                m_logger->log(VornLogLevel::info, "env-runner",
                              "Executed command with " + std::to_string(result.injectedKeyCount) +
                                  " injected env secrets (exit " + std::to_string(result.exitCode) + ")");
            });
        });
    // No handle means there is no run to follow, so the running flag, the exit code and the
    // console keep their values.
    if (!cancellation) {
        return;
    }
    *runHandle = cancellation;
    m_activeEnvCancellation = std::move(cancellation);
    setIsRunningEnvCommand(true);
    setEnvRunnerLastExitCode(std::nullopt);
    setEnvRunnerOutput("$ " + command + "  [" + std::to_string(entryCount) + " secrets injected via env]\n");
}

void KeloStudioViewModel::stopEnvCommand()
{
    // Asks the run to stop and lowers the flag at once. The handle stays, since the run's own
    // result clears it, and runSecretEnvCommand refuses a new command for as long as the runner
    // session still reports one.
    if (m_activeEnvCancellation) {
        m_activeEnvCancellation->cancel();
    }
    setIsRunningEnvCommand(false);
}

void KeloStudioViewModel::waitForEnvCommand()
{
    // Blocks until the runner is idle. The posted part of the result runs on the model's thread,
    // so the console may not be filled yet when this returns.
    if (m_runnerSession) {
        m_runnerSession->waitUntilIdle();
    }
}

// ---- Vault file panels, import, export and backups.

void KeloStudioViewModel::presentCreateNewVaultFilePanel()
{
    // Only chooses a path and creates nothing. switchVaultFile locks the open vault and makes the
    // path active; the file itself comes from createNewVault, which refuses a path that is taken.
    if (!m_ports.fileDialogs) {
        return;
    }
    VornFileDialogs::SaveRequest request;
    request.title = t("Create New VornKelo Vault (.vornvault)", "Yeni VornKelo Kasası Oluştur (.vornvault)");
    // A path proposes the name in the store's folder.
    request.proposedName = (m_vaultStore->baseDirectory() / "work.vornvault").string();
    request.nameFilters = {"*.vornvault"};
    std::optional<Path> chosen = m_ports.fileDialogs->chooseSaveLocation(request);
    if (!chosen || chosen->empty()) {
        return;
    }
    // Compared in lower case: "work" becomes "work.vornvault", "notes.txt" becomes
    // "notes.txt.vornvault", and "Work.VORNVAULT" stays as chosen.
    if (VornUnicodeText::lowercased(chosen->extension().string()) != ".vornvault") {
        *chosen += ".vornvault";
    }
    switchVaultFile(*chosen);
}

void KeloStudioViewModel::presentOpenVaultPanel()
{
    if (!m_ports.fileDialogs) {
        return;
    }
    VornFileDialogs::OpenRequest request;
    request.title = t("Open VornKelo Vault (.vornvault)", "VornKelo Kasası Aç (.vornvault)");
    // Only a filter in the dialog; the extension of the chosen file is not checked here.
    request.nameFilters = {"*.vornvault"};
    const std::optional<Path> chosen = m_ports.fileDialogs->chooseFile(request);
    if (!chosen || chosen->empty()) {
        return;
    }
    switchVaultFile(*chosen);
}

void KeloStudioViewModel::importItems(const std::vector<VaultItem>& items, std::string_view sourceLabel)
{
    // The empty case has to end here, because front() is read below.
    if (!m_isUnlocked || items.empty()) {
        return;
    }
    touchActivity();
    // The batch goes before the existing items in its given order, as one change followed by one
    // save, instead of a save for each item through upsertItem.
    changeDocument([&](VaultDocument& document) {
        document.items.insert(document.items.begin(), items.begin(), items.end());
    });
    setSelectedItemID(items.front().id);
    // Asks for a backup with the save, as emptyTrash and permanentlyDeleteItem do; edits of a
    // single item pass false.
    persistVault(true);
    const std::string count = std::to_string(items.size());
    const std::string label(sourceLabel);
    showToast(t("Imported " + count + " items from " + label, label + " kaynağından " + count + " öğe içe aktarıldı"),
              false);
    m_logger->log(VornLogLevel::info, "import", "Imported " + count + " items from " + label);
}

void KeloStudioViewModel::exportDotEnvFile(const VaultItem& item)
{
    if (item.kind != VaultItemKind::envSecret || !m_ports.fileDialogs) {
        return;
    }
    VornFileDialogs::SaveRequest request;
    request.title = t("Export .env File", ".env Dosyası Dışa Aktar");
    request.proposedName = ".env";
    // The proposed name starts with a dot, so without this the dialog would hide an existing .env
    // that the user is about to replace.
    request.showsHiddenFiles = true;
    const std::optional<Path> target = m_ports.fileDialogs->chooseSaveLocation(request);
    if (!target || target->empty()) {
        return;
    }
    try {
        KeloUserFiles::exportPrivate(*target, ImportExportEngine::serializeDotEnv(item.envEntries));
    } catch (...) {
        showToast(KeloErrorText::describe(std::current_exception(), m_language), true);
        return;
    }
    showToast(t("Exported .env with 0600 permissions", ".env 0600 izinleriyle dışa aktarıldı"), false);
}

void KeloStudioViewModel::exportEncryptedBackup()
{
    // Its own share keeps the key object alive while the dialog is open, whatever happens to
    // m_sessionKey.
    const std::shared_ptr<VaultSessionKey> key = m_sessionKey;
    if (!m_isUnlocked || !key || !m_ports.fileDialogs) {
        return;
    }
    VornFileDialogs::SaveRequest request;
    request.title = t("Export Encrypted .vornvault Backup", "Şifreli .vornvault Yedeği Dışa Aktar");
    request.proposedName = "VornKelo-Backup.vornvault";
    request.nameFilters = {"*.vornvault"};
    const std::optional<Path> target = m_ports.fileDialogs->chooseSaveLocation(request);
    if (!target || target->empty()) {
        return;
    }
    std::string checksum;
    try {
        // Encrypts the document in memory instead of copying the vault file, so edits whose save
        // is still queued are in the backup.
        const std::vector<std::uint8_t> sealed = VaultCryptoEngine::encrypt(*m_document, *key, *m_random);
        KeloUserFiles::exportPrivate(*target, sealed);
        // Taken over the sealed bytes, exactly those written, so the number can be compared with
        // one worked out from the file.
        checksum = RecoveryKeyCodec::backupChecksum(sealed);
    } catch (...) {
        showToast(KeloErrorText::describe(std::current_exception(), m_language), true);
        return;
    }
    showToast(t("Backup saved · Checksum " + checksum, "Yedek kaydedildi · Sağlama " + checksum), false);
}

// ---- Command-line link and sibling apps.

KeloStudioViewModel::Path KeloStudioViewModel::cliSymlinkURL()
{
    // Looks at the real home folder only. Installing and checking go through commandLineLink,
    // whose path can differ when a port is set.
    return KeloCommandLineLink::linkPathIn(VornPaths::homeDirectory());
}

KeloCommandLineLink KeloStudioViewModel::commandLineLink() const
{
    // Built anew for each call, so changed ports count at once. Link path and tool candidates fall
    // back separately: with only the path set, the candidates are still the standard ones for this
    // home.
    const Path home = m_ports.homeDirectory.empty() ? VornPaths::homeDirectory() : m_ports.homeDirectory;
    return KeloCommandLineLink(
        m_toolPorts.cliLinkPath.empty() ? KeloCommandLineLink::linkPathIn(home) : m_toolPorts.cliLinkPath,
        m_toolPorts.cliToolCandidates.empty() ? KeloCommandLineLink::standardToolCandidates(home)
                                              : m_toolPorts.cliToolCandidates);
}

bool KeloStudioViewModel::isCLISymlinkInstalled() const { return commandLineLink().isInstalled(); }

void KeloStudioViewModel::installOrRepairCLISymlink()
{
    const KeloCommandLineLink::Outcome outcome = commandLineLink().installOrRepair();
    // Any status other than linked is shown as an error, with the text that belongs to the
    // outcome.
    const bool linked = outcome.status == KeloCommandLineLink::Status::linked;
    showToast(KeloCommandLineLink::message(outcome, m_language), !linked);
    if (linked) {
        m_logger->log(VornLogLevel::info, "cli", "Installed CLI symlink at ~/.local/bin/vornkelo");
    }
}

void KeloStudioViewModel::openInVornQuery(const VaultItem& item)
{
    // An item that gives no connect link ends here without a message.
    const std::optional<std::string> url = item.vornQueryConnectURL();
    if (!url) {
        return;
    }
    touchActivity();
    // Copied before the link is opened, so the password is already on the clipboard when the other
    // application comes to the front; it stays there if opening fails.
    if (!item.password.empty()) {
        copySecret(item.password, item.title + " DB Password");
    }
    // A missing port and a refused link are the same to the user and share one message.
    if (!m_toolPorts.openDeepLink || !m_toolPorts.openDeepLink(*url)) {
        showToast(t("Could not open VornQuery: no application handles its links.",
                    "VornQuery açılamadı: bağlantılarını açacak bir uygulama yok."),
                  true);
    }
}

void KeloStudioViewModel::openInVornShell(const VaultItem& item)
{
    touchActivity();
    // Only SSH key items need a command on the clipboard; the other kinds go straight on to the
    // application.
    if (item.kind == VaultItemKind::sshKey) {
        const std::optional<std::string> command = KeloSSHHostCheck::sshCommand(item.url);
        if (!command) {
            // The user pastes this into a shell: only a plain host name may go there.
            showToast(t("This item's host is not a plain host name; no SSH command was copied.",
                        "Bu öğenin sunucusu düz bir sunucu adı değil; SSH komutu kopyalanmadı."),
                      true);
            return;
        }
        copyPlain(*command, "SSH Command");
    }
    if (!m_toolPorts.suiteRuntime) {
        // Made when first needed and kept in the ports; a runtime given through setToolPorts is
        // used instead.
        m_toolPorts.suiteRuntime = std::make_shared<VornSuiteAppRuntime>();
    }
    if (m_toolPorts.suiteRuntime->isInstalled(VornSuiteApp::vornShell)) {
        (void)m_toolPorts.suiteRuntime->launch(VornSuiteApp::vornShell);
    } else {
        showToast(t("Copied SSH command (VornShell not installed)", "SSH komutu kopyalandı (VornShell kurulu değil)"),
                  false);
    }
}
