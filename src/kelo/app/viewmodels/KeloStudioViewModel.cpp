#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include <memory>
#include <filesystem>
#include <utility>

#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"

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
    connect(m_session.get(), &KeloStudioSession::unlocked, this, [this] {
        m_editorSheet->announceUnsavedDrafts(m_session->vaultURL(), m_items->document());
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
}

void KeloStudioViewModel::prepareForTermination()
{
    m_session->stopAutoLockTimer();
    m_session->lockVault(std::string("app termination"));
    // The editor's draft the lock stored reaches the disk before the program ends.
    m_context->persistenceCoordinator().waitForIdle();
    m_tools->withdrawLiveTile();
}

void KeloStudioViewModel::requestQuit(std::function<void()> quit)
{
    // The draft first, asked about quitting; once it is saved or discarded the lock's own question finds none.
    m_editorSheet->askBeforeLock(
        [this, quit = std::move(quit)]() mutable { m_session->requestLock(std::string("quit"), std::move(quit)); },
        KeloStudioEditorSheet::Leaving::quit);
}

bool KeloStudioViewModel::canWriteEditorDraft() const
{
    const std::shared_ptr<VaultSessionKey> key = m_session->currentSessionKey();
    if (!key) {
        return false;
    }
    const std::filesystem::path& vault = m_session->vaultURL();
    std::error_code error;
    // Gone: the save writes it anew under the session's key.
    if (!std::filesystem::exists(std::filesystem::symlink_status(vault, error)) && !error) {
        return true;
    }
    return m_context->vaultStore()->isSealedUnder(vault, *key);
}

void KeloStudioViewModel::keepEditorDraft()
{
    std::optional<VaultItem> draft = m_editorSheet->pendingDraft();
    if (!draft) {
        return;
    }
    // Taken once: the sheet closes with the lock.
    m_editorSheet->setDraftSource({});
    // Never sealed under a key the file no longer uses: the file was given another password elsewhere, and the
    // draft waits for nobody.
    if (canWriteEditorDraft()) {
        m_editorSheet->storeDraft(*m_items, *draft);
        m_context->logger()->info("Saved the item editor's draft before the lock", "vault");
    } else {
        m_editorSheet->noteUnsavedDraft(m_session->vaultURL(), *draft);
        m_context->logger()->warn("The item editor's draft could not be saved before the lock: the vault file has "
                                  "another master password",
                                  "vault");
    }
}
