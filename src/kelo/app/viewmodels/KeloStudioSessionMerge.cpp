#include "kelo/app/viewmodels/KeloStudioSession.h"

#include <utility>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultFileMerge.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/utilities/VornVisibleText.h"

// A change on disk met while the session holds a change: the session's changes since its last read or write are
// carried onto the file as it is now, item by item, and the result written under the file's current key. Nothing
// either side holds is dropped; an item both changed is kept twice.

std::string KeloStudioSession::mergeReport(const VaultDocumentMerge::Report& report) const
{
    const std::string vault = VornVisibleText::line(m_vaultURL.filename().string());
    const std::string count = std::to_string(report.carriedCount());
    std::string text = m_context.t(vault + " was changed by another program; your " + count +
                                       " unsaved changes were merged into it.",
                                   vault + " başka bir program tarafından değiştirildi; kaydedilmemiş " + count +
                                       " değişikliğiniz onunla birleştirildi.");
    std::vector<std::string> both = report.keptBothTitles;
    both.insert(both.end(), report.keptChangedOnDiskTitles.begin(), report.keptChangedOnDiskTitles.end());
    both.insert(both.end(), report.keptChangedHereTitles.begin(), report.keptChangedHereTitles.end());
    if (!both.empty()) {
        std::string names;
        for (std::size_t i = 0; i < both.size() && i < 5; ++i) {
            names += (i == 0 ? "“" : ", “") + VornVisibleText::line(both[i]) + "”";
        }
        text += " " + m_context.t("Changed on both sides, kept in both versions: " + names + ".",
                                  "İki tarafta da değişti, iki sürümü de tutuldu: " + names + ".");
    }
    return text;
}

void KeloStudioSession::mergeWithFileOnDisk(std::optional<std::string_view> password)
{
    if (!m_sessionKey || m_isMerging) {
        return;
    }
    m_isMerging = true;
    const std::uint64_t generation = m_sessionGeneration;
    const std::uint64_t revision = m_items.documentRevision();
    auto changes = std::make_shared<VaultDocumentChanges>(m_items.pendingChanges());
    auto secret = password ? std::make_shared<VornSecureBuffer>(*password) : nullptr;
    const std::string suffix = m_context.t(" (my version)", " (benim sürümüm)");
    m_context.runInBackground([this, store = m_context.vaultStore(), coordinator = &m_context.persistenceCoordinator(),
                               key = m_sessionKey, url = m_vaultURL, document = m_documentAccess.sharedDocument(),
                               changes, secret, suffix, generation, revision]() {
        // No save of the document as it was runs while the file is merged and written.
        VaultPersistenceCoordinator::SaveHold hold = coordinator->holdSaves();
        const std::optional<VaultFileStamp> held = store->rememberedStamp(url);
        try {
            auto outcome = std::make_shared<VaultFileMerge::Outcome>(VaultFileMerge::mergeOntoFile(
                *store, url, *document, *changes, key,
                secret ? std::optional<std::string_view>(secret->view()) : std::nullopt, suffix));
            hold.release();
            m_context.postToSelf([this, outcome, held, generation, revision]() {
                m_isMerging = false;
                mergeFinished(*outcome, held, generation, revision);
            });
        } catch (...) {
            hold.release();
            m_context.postToSelf([this, error = std::current_exception(), generation, given = secret != nullptr]() {
                m_isMerging = false;
                if (generation != m_sessionGeneration) {
                    return;
                }
                if (KeloErrorText::isCase<VaultCryptoError>(error, VaultCryptoError::Case::authenticationFailed) && !given) {
                    // Its password changed elsewhere: the user gives the current one (mergeWithPassword).
                    setVaultConflict(VaultConflict{vaultChangedMessage(), false});
                    return;
                }
                m_context.showToast(m_context.describe(error), true);
                m_saveAfterMerge = false;
            });
        }
    });
}

void KeloStudioSession::mergeFinished(VaultFileMerge::Outcome& outcome, const std::optional<VaultFileStamp>& held,
                                      std::uint64_t generation, std::uint64_t revision)
{
    if (generation != m_sessionGeneration || !m_sessionKey) {
        if (outcome.sessionKey != m_sessionKey) {
            retireKey(outcome.sessionKey);
        }
        return;
    }
    if (outcome.sessionKey != m_sessionKey) {
        // The file is sealed under the password the user gave: the session's key follows it.
        retireKey(m_sessionKey);
        m_sessionKey = outcome.sessionKey;
    }
    const std::string report = mergeReport(outcome.merged.report);
    if (m_items.documentRevision() != revision) {
        // Edited while the merge ran: the session's document is not what was written. The file is taken as
        // changed again, so no save writes over it; the next look merges what is held now.
        m_context.vaultStore()->rememberStamp(m_vaultURL, held);
        m_saveAfterMerge = false;
        m_context.showToast(report, false);
        mergeWithFileOnDisk(std::nullopt);
        return;
    }
    const std::optional<VornUUID> selected = m_items.selectedItemID();
    m_items.setDocument(std::move(outcome.merged.document));
    m_items.recomputeAllCaches();
    if (!selected || !m_items.selectedItem()) {
        m_items.selectFirstFilteredItem();
    }
    setHasUnsavedChange(false);
    setVaultConflict(std::nullopt);
    m_saveAfterMerge = false;
    m_context.showToast(report, false);
    m_context.logger()->info("Merged the session's changes into the vault file another program changed", "vault");
    emit saved();
    if (m_lockNeedsAnswer) {
        lockAsRequested(std::string("locked by the user after a merge"));
    }
}

void KeloStudioSession::mergeWithPassword(std::string_view password)
{
    if (password.empty()) {
        return;
    }
    m_context.touchActivity();
    mergeWithFileOnDisk(password);
}
