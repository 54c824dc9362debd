#include "kelo/app/viewmodels/KeloStudioSession.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"
#include "vornkit/utilities/VornVisibleText.h"

// Record first, then wait: before a lock hands the change it holds to the vault's file (where another process may
// hold the folder past any bound, and the program may end meanwhile), the change is kept on disk, sealed under the
// vault's key in the program's own notes folder. Its write crosses it off; what is still kept at the next unlock of
// that vault, in this process or a later one, is merged into the vault then, as any change.

using Reason = KeloUnsavedDraftNotes::Reason;

KeloStudioSession::KeptChange KeloStudioSession::keepBeforeWaiting(const HeldChange& held, const VaultSessionKey* key)
{
    KeptChange kept;
    kept.vault = m_vaultURL;
    if (held.changes.isEmpty()) {
        return kept;
    }
    if (key != nullptr) {
        kept.record = keepRecordNow(held, *key);
        if (kept.record) {
            return kept;
        }
    }
    // Not kept whole: at least named, as perhaps not written, should the program end before its write.
    std::vector<LostItem> touched = touchedItems(held);
    if (!touched.empty() && m_lostChangeRecorder &&
        m_lostChangeRecorder(m_vaultURL, *held.document, touched, Reason::draftUnconfirmed)) {
        kept.notedOnTheirWay = std::move(touched);
    }
    return kept;
}

std::optional<KeloStudioSession::Path> KeloStudioSession::keepRecordNow(const HeldChange& held,
                                                                        const VaultSessionKey& key) const
{
    if (!m_keptChangesFolder || held.changes.isEmpty()) {
        return std::nullopt;
    }
    try {
        return KeloUnwrittenChanges::keep(*m_keptChangesFolder, KeloUnsavedDraftNotes::vaultIdentity(*held.document),
                                          *held.document, held.changes, key, *m_context.random());
    } catch (const std::exception& error) {
        m_context.logger()->warn(std::string("A change not yet written could not be kept: ") + error.what(), "vault");
        return std::nullopt;
    }
}

void KeloStudioSession::settleKept(const KeptChange& kept, const HeldChange& held, bool keepRecord) const
{
    if (kept.record && !keepRecord) {
        try {
            KeloUnwrittenChanges::crossOff(*kept.record);
        } catch (const std::exception& error) {
            // Left: the next unlock merges it again, which changes nothing written already.
            m_context.logger()->warn(std::string("A kept change that was written could not be crossed off: ") +
                                         error.what(),
                                     "vault");
        }
    }
    // Whatever became of the change is known now, and said where it must be.
    if (!kept.notedOnTheirWay.empty() && m_noteEraser) {
        m_noteEraser(kept.vault, *held.document, kept.notedOnTheirWay, Reason::draftUnconfirmed);
    }
}

void KeloStudioSession::takeInKeptChanges()
{
    std::vector<KeloUnwrittenChanges::Entry> entries;
    if (m_keptChangesFolder) {
        entries = KeloUnwrittenChanges::entriesFor(*m_keptChangesFolder,
                                                   KeloUnsavedDraftNotes::vaultIdentity(m_items.document()));
    }
    const std::shared_ptr<VaultFile> file = m_diskChanges->file();
    if (entries.empty() || !file || !m_sessionKey) {
        emit keptChangesTakenIn({});
        return;
    }
    KeloStudioDiskChanges& changes = *m_diskChanges;
    // Saves asked for meanwhile wait for what this carries, as for any merge; so does the periodic look.
    changes.m_isMerging = true;
    struct TakenIn {
        std::optional<VaultFile::Merged> merged;
        VaultDocumentMerge::Report report;
        std::vector<VornUUID> writtenNow;
    };
    auto taken = std::make_shared<TakenIn>();
    const std::uint64_t generation = m_sessionGeneration;
    const std::uint64_t revision = m_items.documentRevision();
    const std::string suffix = m_context.t(" (my version)", " (benim sürümüm)");
    // What tells the vault apart for the notes, without its items: the worker never reads the session's document.
    auto identityOnly = std::make_shared<VaultDocument>();
    identityOnly->createdAt = m_items.document().createdAt;
    identityOnly->vaultName = m_items.document().vaultName;
    file->post([this, store = m_context.vaultStore(), file, key = m_sessionKey, entries = std::move(entries), taken,
                suffix, generation, revision, identityOnly, vault = m_vaultURL]() {
        for (const KeloUnwrittenChanges::Entry& entry : entries) {
            std::optional<KeloUnwrittenChanges::Record> record = KeloUnwrittenChanges::open(entry, *key);
            if (!record) {
                // Sealed under a key the vault no longer has (its password was changed since): what it held is
                // named, never opened with an older secret, and the record goes.
                std::vector<LostItem> named;
                for (const KeloUnwrittenChanges::Item& item : entry.items) {
                    named.push_back(LostItem{item.id, item.kind, {}});
                }
                if (named.empty() ||
                    (m_lostChangeRecorder &&
                     m_lostChangeRecorder(vault, *identityOnly, named, Reason::changeNotWritten))) {
                    KeloUnwrittenChanges::crossOff(entry.file);
                }
                continue;
            }
            try {
                VaultFile::MergeAnswer answer =
                    file->merge(*store, record->session, record->changes, key, std::nullopt, suffix);
                if (answer.needsAnotherPassword()) {
                    continue; // changed elsewhere since the unlock: kept for the next one
                }
                for (const VaultDocumentChanges::TouchedItem& item : record->changes.items()) {
                    taken->writtenNow.push_back(item.id);
                }
                VaultDocumentMerge::Report& report = answer.merged->merged.report;
                taken->report.keptBothItems.insert(taken->report.keptBothItems.end(), report.keptBothItems.begin(),
                                                   report.keptBothItems.end());
                taken->merged = std::move(answer.merged);
                KeloUnwrittenChanges::crossOff(entry.file);
            } catch (const std::exception& error) {
                // Kept for the next unlock; the file could not take it now.
                m_context.logger()->warn(std::string("A kept change could not be merged into the vault yet: ") +
                                             error.what(),
                                         "vault");
            }
        }
        m_context.postToSelf([this, taken, generation, revision, vault = file->path()]() {
            m_diskChanges->m_isMerging = false;
            if (taken->merged) {
                m_diskChanges->mergeFinished(*taken->merged, vault, generation, revision, false);
            }
            if (generation != m_sessionGeneration) {
                return;
            }
            if (!taken->report.keptBothItems.empty()) {
                std::string names;
                for (std::size_t i = 0; i < taken->report.keptBothItems.size() && i < 5; ++i) {
                    names += (i == 0 ? "“" : ", “") + VornVisibleText::line(taken->report.keptBothItems[i].title) + "”";
                }
                m_context.showToast(m_context.t("Changed on both sides, kept in both versions: " + names + ".",
                                                "İki tarafta da değişti, iki sürümü de tutuldu: " + names + "."),
                                    false);
            }
            if (!taken->writtenNow.empty()) {
                m_context.logger()->info("Merged changes kept from an earlier lock into the vault", "vault");
            }
            emit keptChangesTakenIn(taken->writtenNow);
        });
    });
}
