#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"

namespace {

// The notes of the items a change touched, for the vault at `vault` holding `document`.
std::vector<KeloUnsavedDraftNotes::Note> notesOfTouchedItems(const std::filesystem::path& vault,
                                                             const std::string& identity,
                                                             const std::vector<KeloStudioSession::LostItem>& touched,
                                                             KeloUnsavedDraftNotes::Reason reason)
{
    std::vector<KeloUnsavedDraftNotes::Note> notes;
    notes.reserve(touched.size());
    for (const KeloStudioSession::LostItem& item : touched) {
        notes.push_back(KeloUnsavedDraftNotes::Note{vault, item.id, item.kind, reason, identity});
    }
    return notes;
}

} // namespace

KeloStudioViewModel::KeloStudioViewModel(std::shared_ptr<VaultStore> vaultStore,
                                         std::shared_ptr<KeloSettingsStore> settingsStore, KeloStudioPorts ports,
                                         QObject* parent)
    : QObject(parent)
    , m_context(std::make_unique<KeloStudioContext>(std::move(vaultStore), std::move(settingsStore), std::move(ports)))
    , m_settingsAndLinks(std::make_unique<KeloStudioSettingsAndLinks>(*m_context))
    , m_editorSheet(std::make_unique<KeloStudioEditorSheet>(*m_context, m_context->vaultStore()->baseDirectory()))
    , m_items(std::make_unique<KeloStudioItems>(*m_context))
    , m_session(std::make_unique<KeloStudioSession>(*m_context, *m_settingsAndLinks, *m_items,
                                                    m_items->documentAccess()))
    , m_vaultFiles(std::make_unique<KeloStudioVaultFiles>(*m_context, *m_settingsAndLinks, *m_session, *m_items,
                                                          m_items->documentAccess()))
    , m_tools(std::make_unique<KeloStudioTools>(*m_context, *m_session, *m_items, m_items->documentAccess()))
    , m_commands(std::make_unique<KeloStudioCommands>(*m_context, *m_settingsAndLinks, *m_session, *m_items,
                                                      *m_editorSheet, *m_tools))
{
    // The sheet calls no part; it closes with the session, and the item being edited (with its password) goes
    // with every other secret of the session.
    connect(m_session.get(), &KeloStudioSession::locked, m_editorSheet.get(), [sheet = m_editorSheet.get()] {
        sheet->setShowItemEditorSheet(false);
        sheet->setEditingItem(std::nullopt);
    });
    // No lock drops the editor's draft unasked: it is saved with the session's key, or named at the next unlock.
    connect(m_session.get(), &KeloStudioSession::aboutToLock, this, [this] { keepEditorDraft(); });
    m_session->diskChanges().setPendingDraftProbe([sheet = m_editorSheet.get()] { return sheet->pendingDraft().has_value(); });
    // Every lock the user asks for puts the editor's draft to them first.
    m_session->setDraftQuestion(
        [sheet = m_editorSheet.get()](std::function<void()> lock) { sheet->askBeforeLock(std::move(lock)); });
    // A held change a lock could not write is named at that vault's next unlock, also in a later process.
    if (!m_editorSheet->notesFolders().empty()) {
        m_session->setLostChangeRecorder([this](const std::filesystem::path& vault, const VaultDocument& document,
                                                const std::vector<KeloStudioSession::LostItem>& touched,
                                                KeloUnsavedDraftNotes::Reason reason) {
            const std::string identity = KeloUnsavedDraftNotes::vaultIdentity(document);
            if (!m_editorSheet->addNotes(notesOfTouchedItems(vault, identity, touched, reason))) {
                return false;
            }
            // This process names them by their titles.
            m_context->postToSelf([this, vault, identity, touched, reason] {
                for (const KeloStudioSession::LostItem& item : touched) {
                    m_editorSheet->rememberUnsaved(vault, identity, item.id, item.kind, item.title, reason);
                }
            });
            return true;
        });
        m_session->setNoteEraser([this](const std::filesystem::path& vault, const VaultDocument& document,
                                        const std::vector<KeloStudioSession::LostItem>& touched,
                                        KeloUnsavedDraftNotes::Reason reason) {
            const std::string identity = KeloUnsavedDraftNotes::vaultIdentity(document);
            m_editorSheet->removeNotes(notesOfTouchedItems(vault, identity, touched, reason));
            m_context->postToSelf([this, vault, identity, touched, reason] {
                for (const KeloStudioSession::LostItem& item : touched) {
                    m_editorSheet->forgetRemembered(vault, identity, item.id, reason);
                }
            });
        });
        // Changes not yet written are kept where the notes are, the same folders in the same order.
        m_session->setKeptChanges(
            std::make_shared<VaultKeptChanges>(m_editorSheet->notesFolders(), *m_context->random()));
    }
    // Said once what earlier locks kept is taken in: what is written now, what is still not saved, once per item.
    connect(m_session.get(), &KeloStudioSession::keptChangesTakenIn, this,
            [this](const std::vector<VornUUID>& writtenNow,
                   const std::vector<KeloUnwrittenChanges::Entry>& waitingForGoneFiles) {
                m_editorSheet->announceUnsavedDrafts(m_session->vaultURL(), m_items->document(), writtenNow,
                                                     waitingForGoneFiles);
            });

    // Settings and language, then the active vault, its probes and the recent list.
    m_settingsAndLinks->loadSettings();
    const KeloSettings& settings = m_settingsAndLinks->settings();
    m_vaultFiles->chooseActiveVault(settings.recentVaultPaths, settings.activeVaultPath);
    m_session->m_unlockMethods->m_hasRecoveryKeyslot =
        VaultRecoveryKeyslot(*m_context->vaultStore()).hasRecoveryKeyslot(m_session->vaultURL());
    // Said where the start is seen, and kept there until the first unlock or create: a settings file that could
    // not be read, and so a vault that may be elsewhere.
    if (std::optional<std::string> notice = m_settingsAndLinks->settingsReadNotice()) {
        m_context->logger()->log(VornLogLevel::warn, "settings", "Settings file could not be read; defaults in use");
        auto shown = std::make_shared<std::string>(*notice);
        m_session->setLockErrorMessage(std::move(notice));
        // While it is still shown it follows the language and what the saves did with the file.
        const auto retell = [this, shown] {
            if (m_session->lockErrorMessage() != *shown) {
                return; // an unlock or another message took its place
            }
            *shown = m_settingsAndLinks->settingsReadNotice().value_or("");
            m_session->setLockErrorMessage(*shown);
        };
        connect(m_settingsAndLinks.get(), &KeloStudioSettingsAndLinks::languageChanged, this, retell);
        connect(m_settingsAndLinks.get(), &KeloStudioSettingsAndLinks::settingsReadNoticeChanged, this, retell);
    }

    // Background probe and the locked tile.
    m_session->refreshBiometricStatusAsync();
    m_tools->publishLiveTile();
}

KeloStudioViewModel::~KeloStudioViewModel()
{
    m_session->stopAutoLockTimer();
    // Before the parts go: running jobs may still hold them.
    m_context->finishBackgroundWork();
    if (m_writesWaiter.joinable()) {
        m_writesWaiter.join();
    }
}

bool KeloStudioViewModel::prepareForTermination()
{
    const auto deadline = std::chrono::steady_clock::now() + m_context->ports().terminationWriteBound;
    m_session->stopAutoLockTimer();
    m_terminating = true;
    // The lock is logged once its writes are done, or not: the log says what happened, after it happened.
    m_session->lockVault(std::nullopt);
    m_terminating = false;
    const bool finished = waitForWritesUntil(deadline);
    // Written into the vault, or, where the vault's file could not take it, kept for its next unlock: the process
    // says it did not write everything either way.
    const bool leftKept = finished && m_session->lastLockLeftChangeKept();
    const bool done = finished && !leftKept;
    if (std::exchange(m_draftOnItsWay, false)) {
        if (done) {
            // Saved, or where it could not be, written as the copy or noted by the lock's own write.
            m_context->logger()->info("Saved the item editor's draft before the lock", "vault");
        } else {
            // The lock kept it with the rest of the change before it waited.
            m_context->logger()->warn("The item editor's draft was not yet written when the program ended; the "
                                      "next unlock of the vault takes it in",
                                      "vault");
        }
    }
    if (done) {
        m_context->logger()->info("Vault locked (app termination)", "security");
    } else if (leftKept) {
        m_context->logger()->warn("Vault locked (app termination); what its file could not take yet is kept for the "
                                  "next unlock of the vault (another process may hold the vault's folder)",
                                  "security");
    } else {
        m_context->logger()->warn("Vault locked (app termination); its writes were not done within " +
                                      std::to_string(m_context->ports().terminationWriteBound.count()) +
                                      " ms and were left (another process may hold the vault's folder)",
                                  "security");
    }
    m_tools->withdrawLiveTile();
    return done;
}

bool KeloStudioViewModel::waitForWritesUntil(std::chrono::steady_clock::time_point deadline)
{
    if (m_writesWaiter.joinable()) {
        m_writesWaiter.join();
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    m_writesWaiter = std::thread([context = m_context.get(), done] {
        context->waitForBackgroundWork();
        done->set_value();
    });
    return finished.wait_until(deadline) == std::future_status::ready;
}

void KeloStudioViewModel::requestQuit(std::function<void()> quit)
{
    // The draft first, asked about quitting; once it is saved or discarded the lock's own question finds none.
    m_editorSheet->askBeforeLock(
        [this, quit = std::move(quit)]() mutable { m_session->requestLock(std::string(KeloStudioSession::quitReason), std::move(quit)); },
        KeloStudioEditorSheet::Leaving::quit);
}

bool KeloStudioViewModel::canWriteEditorDraft() const
{
    // The file's owner answers: the path may lead to another file now, or the file to another secret.
    return m_session->fileTakesChange();
}

void KeloStudioViewModel::keepEditorDraft()
{
    std::optional<VaultItem> draft = m_editorSheet->pendingDraft();
    if (!draft) {
        return;
    }
    using Reason = KeloUnsavedDraftNotes::Reason;
    // Taken once: the sheet closes with the lock.
    m_editorSheet->setDraftSource({});
    const std::filesystem::path vault = m_session->vaultURL();
    const std::string identity = KeloUnsavedDraftNotes::vaultIdentity(m_items->document());
    // Never sealed under a key the file no longer uses: the file was given another password elsewhere, and the
    // draft waits for nobody.
    if (!canWriteEditorDraft()) {
        m_editorSheet->noteUnsavedDraft(vault, identity, *draft);
        m_context->logger()->warn("The item editor's draft could not be saved before the lock: the vault file has "
                                  "another master password",
                                  "vault");
        return;
    }
    // Never an item the editor itself refuses: a blank title gets the one the item had, or a plain one of the
    // program's, and the next unlock says so.
    if (!KeloStudioEditorSheet::editorWouldSave(*draft)) {
        const std::optional<VaultItem> stored = m_items->storedItem(draft->id);
        draft->title = stored && KeloStudioEditorSheet::editorWouldSave(*stored)
                           ? stored->title
                           : m_context->t("Untitled ", "Adsız ") +
                                 VaultItemKinds::singularTitle(draft->kind, m_settingsAndLinks->language());
        m_editorSheet->noteUnsavedDraft(vault, identity, *draft, Reason::draftUntitled);
    }
    if (m_terminating) {
        // The lock keeps it with the rest of the change before it waits: the program may end before the file
        // takes it.
        m_draftOnItsWay = true;
        m_editorSheet->storeDraft(*m_items, *draft);
        return;
    }
    const std::shared_ptr<std::atomic<std::uint64_t>> failures = m_session->saveFailureCount();
    const std::uint64_t failuresBefore = failures->load();
    m_editorSheet->storeDraft(*m_items, *draft);
    // Said once the save is done: one refused or failed is the lock's to write, with the rest of the held change.
    m_context->runInBackground([coordinator = &m_context->persistenceCoordinator(), logger = m_context->logger(),
                                failures, failuresBefore] {
        coordinator->waitForIdle();
        if (failures->load() == failuresBefore) {
            logger->info("Saved the item editor's draft before the lock", "vault");
        } else {
            logger->warn("The item editor's draft was not saved at the lock; the lock writes it with the session's "
                         "other unsaved changes",
                         "vault");
        }
    });
}
