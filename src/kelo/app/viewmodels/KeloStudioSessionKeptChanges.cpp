#include "kelo/app/viewmodels/KeloStudioSession.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornErrorDescription.h"
#include "vornkit/utilities/VornVisibleText.h"

// Record first, then wait: before a lock hands the change it holds to the vault's file (where another process may
// hold the folder past any bound, and the program may end meanwhile), the change is kept on disk, sealed under the
// key that opens the vault now, in the program's own folders, for that vault file. Its write crosses it off; what is
// still kept at the next unlock of that file, in this process or a later one, is merged into the vault then, as any
// change. A change of the vault's key takes what is kept under the old key in first.

using Reason = KeloUnsavedDraftNotes::Reason;
using Entry = KeloUnwrittenChanges::Entry;

namespace {

// A step's end, run however the step ends: what it holds back (a flag, a notice, the hand-back) never stays held.
class AtStepEnd {
public:
    explicit AtStepEnd(std::function<void()> end) : m_end(std::move(end)) {}
    AtStepEnd(const AtStepEnd&) = delete;
    AtStepEnd& operator=(const AtStepEnd&) = delete;
    ~AtStepEnd()
    {
        if (m_end) {
            m_end();
        }
    }

private:
    std::function<void()> m_end;
};

} // namespace

std::shared_ptr<VaultDocument> KeloStudioSession::identityOnly(const VaultDocument& document)
{
    auto only = std::make_shared<VaultDocument>();
    only->createdAt = document.createdAt;
    only->vaultName = document.vaultName;
    return only;
}

KeloStudioSession::KeptChange KeloStudioSession::keepBeforeWaiting(
    const HeldChange& held, const std::shared_ptr<VaultSessionKey>& key,
    const std::shared_ptr<VaultKeptChanges::KeyChange>& keyChange)
{
    KeptChange kept;
    kept.vault = m_vaultURL;
    if (held.changes.isEmpty()) {
        return kept;
    }
    // Sealed under the key that opens the vault now, also while its password is being changed: a change of key
    // under way takes it in before it re-seals the file, or, once the file is re-sealed, it goes under the new key.
    if (keyChange) {
        keyChange->keepWith([&](const VaultSessionKey& now) { kept.record = keepRecordNow(held, now); });
    } else if (key) {
        kept.record = keepRecordNow(held, *key);
    }
    if (kept.record) {
        return kept;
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
    if (!m_keptChanges || held.changes.isEmpty()) {
        return std::nullopt;
    }
    try {
        return m_keptChanges->keep(KeloUnsavedDraftNotes::vaultIdentity(*held.document), held.keptFor,
                                   *held.document, held.changes, key);
    } catch (const std::exception& error) {
        const std::string line = std::string("A change not yet written could not be kept: ") + error.what();
        m_context.logger()->error(line, "vault");
        // Also where the user sees it if the program ends now: its log may be on the same full disk.
        std::fprintf(stderr, "VornKelo: %s\n", line.c_str());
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

VaultKeptChanges::TakenIn KeloStudioSession::takeInOwnRecords(const VaultStore& store, VaultFile& file,
                                                              const std::shared_ptr<VaultSessionKey>& key,
                                                              const VaultDocument& identityOf,
                                                              const std::string& suffix) const
{
    const std::string identity = KeloUnsavedDraftNotes::vaultIdentity(identityOf);
    std::vector<Entry> own;
    const Path kept = VaultKeptChanges::fileOf(file.path());
    for (Entry& entry : m_keptChanges->entries(identity)) {
        if (VaultKeptChanges::isKeptFor(entry, kept)) {
            own.push_back(std::move(entry));
        }
    }
    VaultKeptChanges::TakenIn taken = m_keptChanges->takeIn(store, file, key, own, suffix);
    if (!taken.unopened.empty()) {
        // Sealed under a key the vault no longer has: what they held is named, in one note for all of them, never
        // opened with an older secret, and they go.
        std::vector<LostItem> named;
        for (const Entry& entry : taken.unopened) {
            for (const KeloUnwrittenChanges::Item& item : entry.items) {
                named.push_back(LostItem{item.id, item.kind, {}});
            }
        }
        const std::shared_ptr<VaultDocument> only = identityOnly(identityOf);
        if (named.empty() || (m_lostChangeRecorder &&
                              m_lostChangeRecorder(file.path(), *only, named, Reason::changeKeptUnderOldPassword))) {
            for (const auto& [entry, error] : VaultKeptChanges::crossOff(taken.unopened)) {
                taken.notCrossedOff.emplace_back(entry, error);
            }
        }
    }
    for (const auto& [entry, error] : taken.notCrossedOff) {
        m_context.logger()->warn("A kept change could not be crossed off (" + vornErrorDescription(error) +
                                     "); taking it in again changes nothing",
                                 "vault");
    }
    for (const auto& [entry, error] : taken.failed) {
        m_context.logger()->warn("A change kept from an earlier lock could not be written into the vault yet: " +
                                     vornErrorDescription(error),
                                 "vault");
    }
    if (!taken.writtenNow.empty()) {
        m_context.logger()->info("Wrote the changes kept from an earlier lock into the vault (" +
                                     std::to_string(taken.writtenNow.size()) + " items)",
                                 "vault");
    }
    return taken;
}

void KeloStudioSession::takeInKeptChanges(bool atUnlock)
{
    const std::shared_ptr<VaultFile> file = m_diskChanges->file();
    KeloStudioDiskChanges& changes = *m_diskChanges;
    if (!m_keptChanges || !file || !m_sessionKey) {
        if (atUnlock) {
            emit keptChangesTakenIn(std::exchange(m_writtenByKeyChange, {}), {});
        }
        return;
    }
    if (!atUnlock && changes.m_isMerging) {
        return; // tried again at the next save, look or lock
    }
    if (atUnlock) {
        if (const std::optional<std::string> why = m_keptChanges->whyNothingCanBeKept()) {
            // Said where the user sees it: a change that waits for the vault's file when the program ends would
            // have nowhere to go, as it may have had at the last end.
            m_context.logger()->error("Changes not yet written cannot be kept: " + *why, "vault");
            m_context.showToast(
                m_context.t("VornKelo cannot keep a change that is not yet in the vault's file when it ends or "
                            "locks: " + *why + ". Such a change may have been lost when it last ended.",
                            "VornKelo, sona erdiğinde ya da kilitlendiğinde henüz kasa dosyasında olmayan bir "
                            "değişikliği saklayamıyor: " + *why + ". Böyle bir değişiklik son kapanışta kaybolmuş "
                            "olabilir."),
                true);
        }
    }
    // Nothing kept anywhere (the common case): the session is not held up for a look at an empty folder.
    if (m_keptChanges->entries(std::nullopt).empty()) {
        if (atUnlock) {
            emit keptChangesTakenIn(std::exchange(m_writtenByKeyChange, {}), {});
        }
        return;
    }
    // Saves asked for meanwhile wait for what this carries, as for any merge; so does the periodic look.
    changes.m_isMerging = true;
    m_keptChangesLeft = false;
    struct TakenIn {
        VaultKeptChanges::TakenIn taken;
        std::vector<Entry> astray;
        std::vector<std::string> astrayTitles;
        std::vector<Entry> gone;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<TakenIn>();
    const std::uint64_t generation = m_sessionGeneration;
    const std::uint64_t revision = m_items.documentRevision();
    const std::string suffix = m_context.copySuffix();
    const std::shared_ptr<VaultDocument> vaultOf = identityOnly(m_items.document());
    file->post([this, store = m_context.vaultStore(), file, key = m_sessionKey, outcome, suffix, generation, revision,
                vaultOf, cut = m_waitCut]() {
        // Whatever happens below, the session hears the end: its merge flag, its notice, its saves.
        const AtStepEnd end([this, outcome, generation, revision, key, vault = file->path()] {
            m_context.postToSelf([this, outcome, generation, revision, key, vault]() {
                VaultKeptChanges::TakenIn& taken = outcome->taken;
                endKeptChangeStep(taken.merged, vault, generation, revision, key);
                if (generation != m_sessionGeneration) {
                    return;
                }
                if (!taken.failed.empty() || outcome->error) {
                    m_keptChangesLeft = true;
                    auto failed = taken.failed;
                    if (failed.empty()) {
                        failed.emplace_back(Entry{}, outcome->error);
                    }
                    tellKeptChangesLeft(failed);
                }
                if (!taken.keptBothItems.empty()) {
                    std::string names;
                    for (std::size_t i = 0; i < taken.keptBothItems.size() && i < 5; ++i) {
                        names += (i == 0 ? "“" : ", “") + VornVisibleText::line(taken.keptBothItems[i].title) + "”";
                    }
                    m_context.showToast(m_context.t("Changed on both sides, kept in both versions: " + names + ".",
                                                    "İki tarafta da değişti, iki sürümü de tutuldu: " + names + "."),
                                        false);
                }
                m_astray = std::move(outcome->astray);
                if (!m_astray.empty()) {
                    KeptChangeQuestion question;
                    for (const Entry& entry : m_astray) {
                        if (std::find(question.keptFor.begin(), question.keptFor.end(), entry.vault) ==
                            question.keptFor.end()) {
                            question.keptFor.push_back(entry.vault);
                        }
                    }
                    question.names = quotedList(outcome->astrayTitles, 5, m_context.t("and", "ve"));
                    setKeptChangeQuestion(std::move(question));
                }
                std::vector<VornUUID> writtenNow = std::exchange(m_writtenByKeyChange, {});
                writtenNow.insert(writtenNow.end(), taken.writtenNow.begin(), taken.writtenNow.end());
                emit keptChangesTakenIn(writtenNow, outcome->gone);
            });
        });
        const VornPrivateFile::FolderWaitScope folderWaits = boundFolderWaits(generation, cut);
        try {
            const VaultStore& files = *store;
            outcome->taken = takeInOwnRecords(files, *file, key, *vaultOf, suffix);
            const std::string identity = KeloUnsavedDraftNotes::vaultIdentity(*vaultOf);
            VaultKeptChanges::Sorted sorted = m_keptChanges->sort(files, file->path(), identity, *key);
            outcome->astray = std::move(sorted.astray);
            outcome->astrayTitles = std::move(sorted.astrayTitles);
            outcome->gone = m_keptChanges->goneUnsaid(*key);
            for (const Entry& entry : outcome->gone) {
                try {
                    KeloUnwrittenChanges::markTold(entry);
                } catch (const std::exception& error) {
                    m_context.logger()->warn(std::string("A kept change could not be marked as said: ") +
                                                 error.what(),
                                             "vault");
                }
            }
        } catch (...) {
            outcome->error = std::current_exception();
            m_context.logger()->warn("Changes kept from an earlier lock could not be looked at: " +
                                         vornErrorDescription(outcome->error),
                                     "vault");
        }
    });
}

void KeloStudioSession::endKeptChangeStep(std::optional<VaultFile::Merged>& merged, const Path& vault,
                                          std::uint64_t generation, std::uint64_t revision,
                                          const std::shared_ptr<VaultSessionKey>& key)
{
    m_diskChanges->m_isMerging = false;
    if (merged) {
        m_diskChanges->mergeFinished(*merged, vault, generation, revision, key, false);
    } else if (generation == m_sessionGeneration && m_items.documentRevision() != revision) {
        // Edited while the step ran: the save it asked for waited for it, and goes now.
        persistVault(false);
    }
}

void KeloStudioSession::tellKeptChangesLeft(
    const std::vector<std::pair<KeloUnwrittenChanges::Entry, std::exception_ptr>>& failed)
{
    if (failed.empty()) {
        return;
    }
    const std::exception_ptr& first = failed.front().second;
    std::string why;
    try {
        if (KeloErrorText::isFolderWaitError(first)) {
            const std::string folder = m_vaultURL.parent_path().string();
            why = m_context.t("Another VornKelo process is still writing in “" + folder + "”.",
                              "“" + folder + "” klasöründe başka bir VornKelo işlemi hâlâ yazıyor.");
        } else {
            std::rethrow_exception(first);
        }
    } catch (const VaultCryptoError& error) {
        why = error.errorCase() == VaultCryptoError::Case::authenticationFailed
                  ? m_context.t("The vault's master password was changed by another program.",
                                "Kasanın ana parolası başka bir program tarafından değiştirildi.")
                  : m_context.describe(first);
    } catch (const std::bad_alloc&) {
        why = m_context.t("There was not enough memory to read it.", "Okumaya yetecek bellek yoktu.");
    } catch (...) {
        why = m_context.describe(first);
    }
    m_context.showToast(m_context.t("A change kept from the last lock is not in the vault yet. " + why +
                                        " It is written as soon as the vault's file takes it.",
                                    "Son kilitlemeden saklanan bir değişiklik henüz kasada değil. " + why +
                                        " Kasa dosyası aldığı anda yazılır."),
                        true);
}

std::string KeloStudioSession::describeKeyChangeFailure(const std::exception_ptr& error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const KeptChangeNotTakenIn& notTakenIn) {
        const std::string why = m_context.describe(notTakenIn.cause());
        return m_context.t("Nothing was changed: a change kept from an earlier lock must be written into the vault "
                           "first, and it could not be (" + why + "). Try again.",
                           "Hiçbir şey değiştirilmedi: daha önceki bir kilitlemeden saklanan bir değişikliğin önce "
                           "kasaya yazılması gerekiyor ve yazılamadı (" + why + "). Yeniden deneyin.");
    } catch (...) {
        return m_context.describe(error);
    }
}

// ---- What was kept for another file of this vault.

void KeloStudioSession::setKeptChangeQuestion(std::optional<KeptChangeQuestion> question)
{
    m_keptChangeQuestion = std::move(question);
    emit keptChangeQuestionChanged();
}

void KeloStudioSession::takeInAstrayChanges()
{
    settleAstrayChanges(true);
}

void KeloStudioSession::discardAstrayChanges()
{
    settleAstrayChanges(false);
}

void KeloStudioSession::postponeKeptChangeQuestion()
{
    m_astray.clear();
    setKeptChangeQuestion(std::nullopt);
}

void KeloStudioSession::settleAstrayChanges(bool takeIn)
{
    const std::shared_ptr<VaultFile> file = m_diskChanges->file();
    if (!m_keptChangeQuestion || !file || !m_sessionKey) {
        return;
    }
    m_context.touchActivity();
    std::vector<Entry> astray = std::exchange(m_astray, {});
    setKeptChangeQuestion(std::nullopt);
    if (!takeIn) {
        for (const auto& [entry, error] : VaultKeptChanges::crossOff(astray)) {
            m_context.logger()->warn("A discarded kept change could not be removed: " + vornErrorDescription(error), "vault");
        }
        m_context.logger()->info("Discarded " + std::to_string(astray.size()) +
                                     " changes kept for another vault file, as the user answered",
                                 "vault");
        return;
    }
    KeloStudioDiskChanges& changes = *m_diskChanges;
    if (changes.m_isMerging) {
        // Asked again at the next unlock: a merge holds the file now.
        return;
    }
    changes.m_isMerging = true;
    auto taken = std::make_shared<VaultKeptChanges::TakenIn>();
    const std::uint64_t generation = m_sessionGeneration;
    const std::uint64_t revision = m_items.documentRevision();
    const std::string suffix = m_context.copySuffix();
    file->post([this, store = m_context.vaultStore(), file, key = m_sessionKey, astray = std::move(astray), taken,
                suffix, generation, revision, cut = m_waitCut]() {
        const AtStepEnd end([this, taken, generation, revision, key, vault = file->path()] {
            m_context.postToSelf([this, taken, generation, revision, key, vault]() {
                endKeptChangeStep(taken->merged, vault, generation, revision, key);
                if (generation != m_sessionGeneration) {
                    return;
                }
                tellKeptChangesLeft(taken->failed);
                if (!taken->writtenNow.empty()) {
                    m_context.showToast(m_context.t("The kept changes were written into this vault.",
                                                    "Saklanan değişiklikler bu kasaya yazıldı."),
                                        false);
                }
            });
        });
        const VornPrivateFile::FolderWaitScope folderWaits = boundFolderWaits(generation, cut);
        *taken = m_keptChanges->takeIn(*store, *file, key, astray, suffix);
        if (!taken->writtenNow.empty()) {
            m_context.logger()->info("Wrote changes kept for another vault file into this one, as the user answered",
                                     "vault");
        }
    });
}

// ---- A change of the vault's key.

VaultMasterPasswordRotation::KeptChangeSteps KeloStudioSession::keptChangeSteps(
    std::shared_ptr<VaultKeptChanges::KeyChange> keyChange, std::shared_ptr<KeyChangeTakeIn> takenIn)
{
    VaultMasterPasswordRotation::KeptChangeSteps steps;
    steps.keyChange = std::move(keyChange);
    if (!m_keptChanges) {
        return steps;
    }
    const std::string suffix = m_context.copySuffix();
    // Run on the file's worker, inside the key change's own step.
    steps.takeIn = [this, store = m_context.vaultStore(), url = m_vaultURL, suffix,
                    takenIn](const VaultDocument& vault, const std::shared_ptr<VaultSessionKey>& current) {
        const std::shared_ptr<VaultFile> file = store->vaultFile(url);
        VaultKeptChanges::TakenIn taken = takeInOwnRecords(*store, *file, current, vault, suffix);
        if (!taken.failed.empty()) {
            // Left under the key about to be retired, it would be lost to the vault or readable by that key: the
            // change waits until it can be taken in.
            throw KeptChangeNotTakenIn(taken.failed.front().second);
        }
        takenIn->writtenNow.insert(takenIn->writtenNow.end(), taken.writtenNow.begin(), taken.writtenNow.end());
        const bool wrote = taken.wroteVault();
        if (wrote) {
            takenIn->merged = std::move(taken.merged);
        }
        return wrote;
    };
    // Kept for a file of this vault that is gone (the question at the unlock was not answered): not this file's to
    // take in, and not to be lost with the old key either. Re-sealed under the new one, still kept for that file.
    steps.replaced = [this, store = m_context.vaultStore(), url = m_vaultURL](const VaultSessionKey& old,
                                                                             const std::shared_ptr<VaultSessionKey>& next) {
        try {
            const std::string identity = KeloUnsavedDraftNotes::vaultIdentity(store->readVaultWithKey(url, *next).document);
            for (const Entry& entry : m_keptChanges->sort(*store, url, identity, old).astray) {
                std::optional<KeloUnwrittenChanges::Record> record = KeloUnwrittenChanges::open(entry, old);
                if (!record) {
                    continue;
                }
                const Path keptFor = entry.vault.empty() ? VaultKeptChanges::fileOf(url) : entry.vault;
                static_cast<void>(
                    m_keptChanges->keep(identity, keptFor, record->session, record->changes, *next));
                KeloUnwrittenChanges::crossOff(entry.file);
            }
        } catch (const std::exception& error) {
            m_context.logger()->warn(std::string("Changes kept for another vault file could not be sealed under the "
                                                 "new password: ") +
                                         error.what(),
                                     "vault");
        }
    };
    return steps;
}
