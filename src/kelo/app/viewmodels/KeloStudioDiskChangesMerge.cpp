#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/utilities/VornVisibleText.h"

// The merge: the session's changes carried onto the vault file as another program left it, item by item, and
// what it carried told to the user.

std::string KeloStudioDiskChanges::mergeReport(const VaultDocumentMerge::Report& report,
                                               const VaultFile::Path& vaultPath) const
{
    const KeloStudioContext& context = m_session.m_context;
    const std::string vault = VornVisibleText::line(vaultPath.filename().string());
    // The count includes the items kept in both versions and those kept as changed here though deleted there.
    const std::int64_t carried = report.carriedCount();
    const std::string count = std::to_string(carried);
    std::string text =
        carried == 1 ? context.t(vault + " was changed by another program; your unsaved change was merged into it.",
                                 vault + " başka bir program tarafından değiştirildi; kaydedilmemiş değişikliğiniz "
                                         "onunla birleştirildi.")
                     : context.t(vault + " was changed by another program; your " + count +
                                     " unsaved changes were merged into it.",
                                 vault + " başka bir program tarafından değiştirildi; kaydedilmemiş " + count +
                                     " değişikliğiniz onunla birleştirildi.");
    std::vector<const VaultDocumentMerge::Report::Item*> both;
    for (const auto* kept : {&report.keptBothItems, &report.keptChangedOnDiskItems, &report.keptChangedHereItems}) {
        for (const VaultDocumentMerge::Report::Item& item : *kept) {
            both.push_back(&item);
        }
    }
    if (!both.empty()) {
        std::string names;
        for (std::size_t i = 0; i < both.size() && i < 5; ++i) {
            names += (i == 0 ? "“" : ", “") + VornVisibleText::line(both[i]->title) + "”";
        }
        text += " " + context.t("Changed on both sides, kept in both versions: " + names + ".",
                                "İki tarafta da değişti, iki sürümü de tutuldu: " + names + ".");
    }
    return text;
}

void KeloStudioDiskChanges::mergeWithFileOnDisk(std::optional<std::string_view> password,
                                                std::shared_ptr<VaultFile::ReadBack> read, bool askIfItFails)
{
    KeloStudioSession& session = m_session;
    if (!session.m_sessionKey || !m_vaultFile) {
        return;
    }
    if (m_isMerging) {
        // The user's answer (the file's current password) given while another merge runs is not lost: it is
        // tried once that merge has said whether the file still needs it.
        if (password) {
            m_passwordAfterMerge = std::make_shared<VornSecureBuffer>(*password);
        }
        return;
    }
    m_isMerging = true;
    KeloStudioContext& context = session.m_context;
    const std::uint64_t generation = session.m_sessionGeneration;
    const std::uint64_t revision = session.m_items.documentRevision();
    auto changes = std::make_shared<VaultDocumentChanges>(session.m_items.pendingChanges());
    auto secret = password ? std::make_shared<VornSecureBuffer>(*password) : nullptr;
    const std::string suffix = context.copySuffix();
    // After the saves asked for before it, and before any asked for after: each starts from what the one before
    // left.
    m_vaultFile->post([this, &context, store = context.vaultStore(), file = m_vaultFile, key = session.m_sessionKey,
                       document = session.m_documentAccess.sharedDocument(), changes, secret, read, suffix,
                       generation, revision, askIfItFails, basis = m_basis, ledger = m_mergeLedger,
                       cut = session.m_waitCut]() {
        VaultFile::reach(file->path(), VaultFile::Step::merge, VaultFile::Point::start);
        // Let go of once the session ended with its change kept sealed, rather than held while the folder is.
        const VornPrivateFile::FolderWaitScope waits(VornPrivateFile::defaultFolderWait, {}, cut);
        // What the look read is taken only while nothing was written since: otherwise the file is read again.
        std::optional<VaultFile::ReadBack> taken;
        try {
            if (read && read->stamp && file->basis() == basis && read->stamp->stillDescribes(file->path())) {
                taken = std::move(*read);
            }
        } catch (const std::exception&) {
            // Read again below, which says what is wrong.
        }
        try {
            // As they stand against what the session's earlier merges wrote: an edit made while one ran is carried
            // once, as an edit of what it wrote.
            VaultDocumentChanges carried = ledger->rebase(*changes);
            auto answer = std::make_shared<VaultFile::MergeAnswer>(file->merge(
                *store, *document, carried, key, secret ? std::optional<std::string_view>(secret->view()) : std::nullopt,
                suffix, std::move(taken)));
            if (answer->merged) {
                // Told with what every run of it carried.
                answer->merged->merged.report = ledger->record(std::move(carried), *document, answer->merged->merged);
            }
            context.postToSelf([this, answer, generation, revision, key, vault = file->path()]() {
                m_isMerging = false;
                const std::shared_ptr<VornSecureBuffer> given = std::exchange(m_passwordAfterMerge, nullptr);
                if (!answer->needsAnotherPassword()) {
                    // Carried under the session's key: a password given meanwhile is not needed.
                    mergeFinished(*answer->merged, vault, generation, revision, key);
                } else if (generation == m_session.m_sessionGeneration) {
                    // Its password changed elsewhere: the user gives the current one (mergeWithPassword).
                    setVaultConflict(VaultConflict{vaultChangedMessage(), false});
                    if (given) {
                        mergeWithFileOnDisk(given->view());
                    }
                }
            });
        } catch (...) {
            context.postToSelf([this, &context, error = std::current_exception(), generation, askIfItFails]() {
                m_isMerging = false;
                const std::shared_ptr<VornSecureBuffer> given = std::exchange(m_passwordAfterMerge, nullptr);
                if (given && generation == m_session.m_sessionGeneration) {
                    mergeWithFileOnDisk(given->view());
                    return;
                }
                if (generation == m_session.m_sessionGeneration) {
                    context.showToast(context.describe(error), true);
                    if (askIfItFails && m_hasUnsavedChange) {
                        // Not carried (a full disk, a folder held): the change stays marked and the look merges
                        // it once the file takes it; meanwhile the question is there, as for any refused save.
                        raiseVaultConflict(generation);
                    }
                }
            });
        }
    });
}

void KeloStudioDiskChanges::mergeFinished(VaultFile::Merged& merged, const VaultFile::Path& vault,
                                          std::uint64_t generation, std::uint64_t revision,
                                          const std::shared_ptr<VaultSessionKey>& stepKey, bool tell)
{
    KeloStudioSession& session = m_session;
    if (generation != session.m_sessionGeneration || !session.m_sessionKey || !m_vaultFile) {
        // Only a key the merge made of a given password is its own to wipe: the ended session's key is still its
        // lock's, whose write waits in the file's order behind this merge and wipes it when done.
        if (merged.sessionKey != session.m_sessionKey && merged.sessionKey != stepKey) {
            KeloStudioSession::retireKey(merged.sessionKey);
        }
        // Locked while it ran: the merge is in the vault all the same (the lock's own write found it there and
        // merged onto it), and the next unlock says so. What was kept from an earlier lock is said by its own notice.
        if (tell && (merged.merged.report.carriedCount() > 0 || merged.merged.report.keptBoth())) {
            session.keepNoticeForNextUnlock(mergeReport(merged.merged.report, vault));
        }
        return;
    }
    if (merged.sessionKey != session.m_sessionKey) {
        // The file is sealed under the password the user gave: the session's key follows it.
        KeloStudioSession::retireKey(session.m_sessionKey);
        session.m_sessionKey = merged.sessionKey;
    }
    KeloStudioItems& items = session.m_items;
    if (items.documentRevision() != revision) {
        // Edited while the merge ran: the session's document is not what was written, and keeps its basis, so no
        // save writes over the merge. Merged again at once onto what it wrote, carrying only what changed since (an
        // item changed on both sides keeps its one copy, with the latest edit), and the user hears once what
        // every run carried.
        mergeWithFileOnDisk(std::nullopt);
        return;
    }
    const std::string report = mergeReport(merged.merged.report, session.m_vaultURL);
    m_basis = merged.basis;
    forgetMerges();
    const std::optional<VornUUID> selected = items.selectedItemID();
    items.setDocument(std::move(merged.merged.document));
    items.recomputeAllCaches();
    if (!selected || !items.selectedItem()) {
        items.selectFirstFilteredItem();
    }
    setHasUnsavedChange(false);
    setVaultConflict(std::nullopt);
    if (tell) {
        session.m_context.showToast(report, false);
        session.m_context.logger()->info("Merged the session's changes into the vault file another program changed",
                                         "vault");
    }
    emit session.saved();
    if (session.m_lockNeedsAnswer) {
        session.lockAsAnswered("unsaved change merged first");
    }
}
