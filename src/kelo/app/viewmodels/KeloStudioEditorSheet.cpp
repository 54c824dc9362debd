/*
 * Decides how an editor draft reaches the items, what is asked before a lock while a draft is
 * open, and what the user later hears about edits that may not have been written. Opening the
 * sheet keeps the item as it was then, and storeDraft compares the stored item with it to notice a
 * change made underneath. Unsaved edits are recorded in memory and in notes folders;
 * announceUnsavedDrafts gathers both for one vault, reduces them to one entry per item and
 * publishes a single notice. askBeforeLock holds the lock action until finishLockQuestion runs or
 * drops it, so the two work as a pair.
 */
#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornVisibleText.h"

// Without a base folder m_notesFolders stays empty: addNotes then returns false without logging,
// removeNotes does nothing, and unsaved drafts are remembered only in memory.
KeloStudioEditorSheet::KeloStudioEditorSheet(KeloStudioContext& context, std::optional<Path> baseFolder,
                                             QObject* parent)
    : QObject(parent)
    , m_context(context)
{
    if (baseFolder) {
        // The order of these two entries matters, since addNotes stops at the first folder that
        // takes the notes.
        m_notesFolders.push_back(KeloUnsavedDraftNotes::folderIn(*baseFolder));
        // Where the data folder's notes folder cannot be written (a file in its place, no permission), the state
        // folder's: what the next start reads either way.
        m_notesFolders.push_back(VornPaths::stateHome() / "ZarquelOn" / "VornKelo" / "notes");
        // Moved from last, because folderIn above still reads it. Only takeNotes looks in this
        // folder; addNotes and removeNotes leave it alone.
        m_olderNotesFolder = std::move(baseFolder);
    }
}

// Tries the folders in order and returns true at the first that does not throw, so one batch of
// notes lands in one folder. False means that no folder took it, or that there is none.
bool KeloStudioEditorSheet::addNotes(const std::vector<KeloUnsavedDraftNotes::Note>& notes) const
{
    std::string reasons;
    for (const Path& folder : m_notesFolders) {
        try {
            KeloUnsavedDraftNotes::add(folder, notes);
            return true;
        } catch (const std::exception& error) {
            // Collected rather than logged here: when the first folder fails and the second takes
            // the notes, nothing is lost and nothing is logged.
            reasons += (reasons.empty() ? "" : "; ") + std::string(error.what());
        }
    }
    if (!m_notesFolders.empty()) {
        m_context.logger()->error("The note of an unsaved change could not be written: " + reasons, "vault");
    }
    return false;
}

// Goes through all the folders, unlike addNotes, because a note may have landed in either one. The
// try sits inside the loop so that a folder that fails does not keep the next from being cleared.
void KeloStudioEditorSheet::removeNotes(const std::vector<KeloUnsavedDraftNotes::Note>& notes) const
{
    for (const Path& folder : m_notesFolders) {
        try {
            KeloUnsavedDraftNotes::remove(folder, notes);
        } catch (const std::exception& error) {
            m_context.logger()->warn(std::string("A note of an unsaved change could not be removed: ") + error.what(),
                                     "vault");
        }
    }
}

bool KeloStudioEditorSheet::editorWouldSave(const VaultItem& draft)
{
    return !VornUnicodeText::isBlank(draft.title);
}

void KeloStudioEditorSheet::setShowItemEditorSheet(bool value)
{
    m_context.publish(*this, m_showItemEditorSheet, value, &KeloStudioEditorSheet::showItemEditorSheetChanged);
}

void KeloStudioEditorSheet::setEditingItem(std::optional<VaultItem> item)
{
    m_context.publish(*this, m_editingItem, std::move(item), &KeloStudioEditorSheet::editingItemChanged);
}

void KeloStudioEditorSheet::setDraftNewItemKind(VaultItemKind kind)
{
    m_context.publish(*this, m_draftNewItemKind, kind, &KeloStudioEditorSheet::draftNewItemKindChanged);
}

void KeloStudioEditorSheet::setUnsavedDraftNotice(std::optional<std::string> notice)
{
    m_context.publish(*this, m_unsavedDraftNotice, std::move(notice), &KeloStudioEditorSheet::unsavedDraftNoticeChanged);
}

void KeloStudioEditorSheet::beginNewItem(VaultItemKind kind)
{
    m_context.touchActivity();
    setDraftNewItemKind(kind);
    // No editing item means a new one, and storeDraft then has nothing to compare and stores the
    // draft as it is. It is cleared before the sheet is shown, so whoever reacts to the sheet
    // opening does not find the item edited last.
    setEditingItem(std::nullopt);
    setShowItemEditorSheet(true);
}

// A trashed item is refused before anything changes: the sheet, the editing item and the activity
// time stay as they were.
void KeloStudioEditorSheet::beginEditItem(const VaultItem& item)
{
    if (item.isTrashed()) {
        return;
    }
    m_context.touchActivity();
    setDraftNewItemKind(item.kind);
    // This copy is the item as the user first saw it. storeDraft needs it unchanged until the
    // draft is stored, as its only way to tell that the stored item has moved on.
    setEditingItem(item);
    setShowItemEditorSheet(true);
}

// Empty both when no draft source is set and when the source has no draft to give; askBeforeLock
// treats the two alike and locks without a question.
std::optional<VaultItem> KeloStudioEditorSheet::pendingDraft() const
{
    return m_draftSource ? m_draftSource() : std::nullopt;
}

// Compares three versions: the item as opened, as stored now, and the draft. Opened as A, still
// stored as A: the draft replaces it. Opened as A, now stored as B: B stays and the draft becomes
// a second item. An item no longer stored, or a new one, goes straight to upsertItem.
void KeloStudioEditorSheet::storeDraft(KeloStudioItems& items, const VaultItem& draft)
{
    const std::optional<VaultItem> stored = items.storedItem(draft.id);
    // Changed under the sheet: another program's version was taken in since it opened. Written over, that version
    // would be gone without a word; kept beside it, the user sees both and keeps what they want.
    if (stored && m_editingItem && m_editingItem->id == draft.id && *stored != *m_editingItem) {
        // As a merge keeps the session's version of an item both sides changed: a new item, marked in its title.
        VaultItem copy = draft;
        // The copy needs an id of its own: under the draft's id it would take the place of the
        // very version being kept.
        copy.id = VornUUID::random(*m_context.random());
        copy.title += m_context.copySuffix();
        const std::string title = stored->title;
        const std::string copyTitle = copy.title;
        items.upsertItem(copy);
        m_context.showToast(
            m_context.t("“" + title + "” was changed elsewhere while you edited it. Both are kept: yours is saved "
                                      "beside it as “" + copyTitle + "”.",
                        "“" + title + "” siz düzenlerken başka bir yerde değiştirildi. İkisi de saklandı: sizinki "
                                      "yanına “" + copyTitle + "” olarak kaydedildi."),
            false);
        return;
    }
    items.upsertItem(draft);
}

// Records the edit twice: in memory with its title, for this run, and in a notes folder without
// the title. The result of addNotes is dropped because a failure is already logged there and must
// not stop the caller.
void KeloStudioEditorSheet::noteUnsavedDraft(const Path& vault, std::string_view identity, const VaultItem& draft,
                                             Reason reason)
{
    // The notice for an unconfirmed draft says that the program ended before the write, which is
    // not so while this run goes on. It therefore goes only to the folders, where
    // forgetUnsavedDraft can withdraw it.
    if (reason != Reason::draftUnconfirmed) {
        m_unsavedDrafts.push_back(UnsavedDraft{vault, std::string(identity), draft.id, draft.kind, reason, draft.title});
    }
    // Also for a later start: the program may be ending (a signal, the session's end).
    static_cast<void>(
        addNotes({KeloUnsavedDraftNotes::Note{vault, draft.id, draft.kind, reason, std::string(identity)}}));
}

// Clears the note from the folders only; the one in m_unsavedDrafts is dropped by
// forgetRemembered. An edit that needs no notice at all needs both calls, with the same vault,
// identity, id and reason it was noted with.
void KeloStudioEditorSheet::forgetUnsavedDraft(const Path& vault, std::string_view identity, const VornUUID& id,
                                               VaultItemKind kind, Reason reason)
{
    removeNotes({KeloUnsavedDraftNotes::Note{vault, id, kind, reason, std::string(identity)}});
}

// The in-memory half: the folders are not touched. The reason is part of the match, so another
// note about the same item, kept for a different reason, stays.
void KeloStudioEditorSheet::forgetRemembered(const Path& vault, std::string_view identity, const VornUUID& id,
                                             Reason reason)
{
    std::erase_if(m_unsavedDrafts, [&](const UnsavedDraft& note) {
        return note.id == id && note.reason == reason && note.vault == vault && note.identity == identity;
    });
}

std::vector<KeloStudioEditorSheet::UnsavedDraft> KeloStudioEditorSheet::takeNotes(const Path& vault,
                                                                                  std::string_view identity) const
{
    std::vector<UnsavedDraft> taken;
    // A copy, so that the older folder can be added for reading without becoming a place addNotes
    // writes to.
    std::vector<Path> folders = m_notesFolders;
    if (m_olderNotesFolder) {
        folders.push_back(*m_olderNotesFolder);
    }
    for (const Path& folder : folders) {
        try {
            for (const KeloUnsavedDraftNotes::Note& note : KeloUnsavedDraftNotes::take(folder, vault, identity)) {
                // The title is left empty, as the note brings none; namesOf looks it up in the
                // document by id. A folder that throws is logged and passed over, and what the
                // others gave is kept.
                taken.push_back(UnsavedDraft{note.vault, note.identity, note.id, note.kind, note.reason, {}});
            }
        } catch (const std::exception& error) {
            m_context.logger()->warn(std::string("The notes of unsaved drafts could not be updated: ") + error.what(),
                                     "vault");
        }
    }
    return taken;
}

// Gives a comma-separated list for use inside a sentence. Each note adds some text, so an empty
// result means there were no notes, which the callers use to leave the sentence out.
std::string KeloStudioEditorSheet::namesOf(const std::vector<UnsavedDraft>& notes, const VaultDocument& document) const
{
    const VornLanguage language = m_context.settings().language;
    std::string names;
    for (const UnsavedDraft& note : notes) {
        std::string name = note.title;
        // The reason is tested as well as emptiness: a draft title made of spaces is blank but not
        // empty, and the title to show is the one the item has in the document.
        if (name.empty() || note.reason == Reason::draftUntitled) {
            const auto item = std::find_if(document.items.begin(), document.items.end(),
                                           [&](const VaultItem& candidate) { return candidate.id == note.id; });
            if (item != document.items.end()) {
                name = item->title;
            }
        }
        const std::string kind = VaultItemKinds::singularTitle(note.kind, language);
        // A name is still missing when the note had no title and the document has no such item, as
        // with a new item that was never written; it is then named by its kind.
        const std::string shown =
            name.empty() ? m_context.t("a new " + kind, "yeni bir " + kind) : "“" + VornVisibleText::line(name) + "”";
        names += names.empty() ? shown : ", " + shown;
    }
    return names;
}

// Works in a fixed order: gather the notes of this vault from memory and folders, put the items
// written now first, let heavier notes replace them, then build the sentences. The notes it
// gathers leave memory, so they are announced once.
void KeloStudioEditorSheet::announceUnsavedDrafts(const Path& vault, const VaultDocument& document,
                                                  const std::vector<VornUUID>& writtenNow,
                                                  const std::vector<KeloUnwrittenChanges::Entry>& waitingForGoneFiles)
{
    const std::string identity = KeloUnsavedDraftNotes::vaultIdentity(document);
    std::vector<UnsavedDraft> all;
    // Erasing gives back the next position, so the loop advances by hand only past notes of other
    // vaults, which stay for their own unlock.
    for (auto note = m_unsavedDrafts.begin(); note != m_unsavedDrafts.end();) {
        if (KeloUnsavedDraftNotes::belongsTo(KeloUnsavedDraftNotes::Note{note->vault, note->id, note->kind,
                                                                         note->reason, note->identity},
                                             vault, identity)) {
            all.push_back(*note);
            note = m_unsavedDrafts.erase(note);
        } else {
            ++note;
        }
    }
    for (UnsavedDraft& note : takeNotes(vault, identity)) {
        all.push_back(std::move(note));
    }
    // One thing said per item, what happened to it: not written outweighs a title given, which outweighs written
    // now, which outweighs perhaps not written. This run's note (with its title) comes first.
    const auto weight = [](Reason reason) {
        switch (reason) {
        case Reason::draftNotWritten:
        case Reason::changeNotWritten:
        case Reason::changeKeptUnderOldPassword: return 3;
        case Reason::draftUntitled: return 2;
        case Reason::draftUnconfirmed: return 0;
        }
        // Reached only for a value outside the cases above; it then weighs as little as an
        // unconfirmed draft.
        return 0;
    };
    // Holds one entry per item id found in the notes. The items written now go in before the
    // notes, so that the loop over the notes weighs each against them.
    std::vector<UnsavedDraft> found;
    for (const VornUUID& id : writtenNow) {
        const auto item = std::find_if(document.items.begin(), document.items.end(),
                                       [&](const VaultItem& candidate) { return candidate.id == id; });
        if (item != document.items.end()) {
            // Weighed as 1, between a title given and perhaps not written.
            found.push_back(UnsavedDraft{vault, identity, id, item->kind, Reason::draftUnconfirmed, item->title});
            // This flag, not the reason, marks the entry: without it the item would be reported as
            // perhaps not saved.
            found.back().writtenNow = true;
        }
    }
    for (const UnsavedDraft& note : all) {
        const auto same = std::find_if(found.begin(), found.end(),
                                       [&](const UnsavedDraft& other) { return other.id == note.id; });
        const int noteWeight = weight(note.reason);
        // Only a strictly heavier note replaces an entry. An item written now (1) with an untitled
        // note (2) moves to the title sentence, while an unconfirmed note (0) leaves it as saved.
        // At 3 against 3 the first stays, which is the one from memory with its title.
        if (same == found.end()) {
            found.push_back(note);
        } else if (noteWeight > (same->writtenNow ? 1 : weight(same->reason))) {
            *same = note;
        }
    }
    // Nothing to tell: a notice published earlier is left standing rather than cleared.
    if (found.empty() && waitingForGoneFiles.empty()) {
        return;
    }
    const auto written = [&] {
        std::vector<UnsavedDraft> some;
        std::copy_if(found.begin(), found.end(), std::back_inserter(some),
                     [](const UnsavedDraft& note) { return note.writtenNow; });
        return namesOf(some, document);
    };
    // Entries written now are left out because they carry draftUnconfirmed only as a filler; they
    // are named by the closure above instead.
    const auto of = [&](Reason reason) {
        std::vector<UnsavedDraft> some;
        std::copy_if(found.begin(), found.end(), std::back_inserter(some),
                     [reason](const UnsavedDraft& note) { return note.reason == reason && !note.writtenNow; });
        return namesOf(some, document);
    };
    // The notice reads in the order pushed: edits not saved, those in doubt, changed titles,
    // changes waiting for files that are gone, and last what was saved now.
    std::vector<std::string> sentences;
    if (const std::string names = of(Reason::draftNotWritten); !names.empty()) {
        sentences.push_back(m_context.t(
            "Not saved: your edit of " + names +
                ". When the vault was locked, its file had been given another master password elsewhere, so the "
                "draft could not be written. Make the change again.",
            "Kaydedilmedi: " + names +
                " üzerindeki düzenlemeniz. Kasa kilitlendiğinde dosyasına başka bir yerde başka bir ana parola "
                "verilmişti; bu yüzden taslak yazılamadı. Değişikliği yeniden yapın."));
    }
    if (const std::string names = of(Reason::changeNotWritten); !names.empty()) {
        sentences.push_back(m_context.t(
            "Not saved: your changes to " + names +
                ". When the vault was locked, its file could not take them (its master password had been changed "
                "elsewhere, or it could not be written), and nothing of them was written. Make the changes again.",
            "Kaydedilmedi: " + names +
                " üzerindeki değişiklikleriniz. Kasa kilitlendiğinde dosyası bunları alamadı (ana parolası başka "
                "bir yerde değiştirilmişti ya da dosya yazılamadı) ve hiçbiri yazılmadı. Değişiklikleri yeniden "
                "yapın."));
    }
    if (const std::string names = of(Reason::changeKeptUnderOldPassword); !names.empty()) {
        sentences.push_back(m_context.t(
            "Not saved: your changes to " + names +
                ". They were kept when the vault was last locked, sealed under the master password it had then, which "
                "has been changed since; they cannot be opened with the current one, and nothing of them was "
                "written. Make the changes again.",
            "Kaydedilmedi: " + names +
                " üzerindeki değişiklikleriniz. Kasa son kilitlendiğinde o zamanki ana parolasıyla mühürlenerek "
                "saklanmışlardı; bu parola o zamandan beri değişti. Geçerli parolayla açılamazlar ve hiçbiri "
                "yazılmadı. Değişiklikleri yeniden yapın."));
    }
    // noteUnsavedDraft keeps this reason out of memory, so these entries come from the folders and
    // take their titles from the document.
    if (const std::string names = of(Reason::draftUnconfirmed); !names.empty()) {
        sentences.push_back(m_context.t(
            "Perhaps not saved: your edit of " + names +
                ". The program ended before the vault file had taken the draft. Check it, and make the change again "
                "if it is missing.",
            "Kaydedilmemiş olabilir: " + names +
                " üzerindeki düzenlemeniz. Program, taslak kasa dosyasına yazılmadan sona erdi. Denetleyin; eksikse "
                "değişikliği yeniden yapın."));
    }
    if (const std::string names = of(Reason::draftUntitled); !names.empty()) {
        sentences.push_back(m_context.t(
            "Saved under another title: " + names +
                ". The draft's title was blank when the vault was locked, and no item is saved without one. Give it "
                "the title you want.",
            "Başka bir başlıkla kaydedildi: " + names +
                ". Kasa kilitlendiğinde taslağın başlığı boştu ve başlıksız öğe kaydedilmez. İstediğiniz başlığı "
                "verin."));
    }
    // Kept for a vault file that is gone, and not this vault's to take: said once, where it waits.
    std::vector<Path> goneFiles;
    // Collects each vault path once, in order of first appearance, so that several changes kept
    // for one file give one sentence.
    for (const KeloUnwrittenChanges::Entry& entry : waitingForGoneFiles) {
        if (std::find(goneFiles.begin(), goneFiles.end(), entry.vault) == goneFiles.end()) {
            goneFiles.push_back(entry.vault);
        }
    }
    for (const Path& gone : goneFiles) {
        std::string where;
        for (const KeloUnwrittenChanges::Entry& entry : waitingForGoneFiles) {
            if (entry.vault == gone && where.find(entry.file.parent_path().string()) == std::string::npos) {
                where += (where.empty() ? "“" : ", “") + VornVisibleText::line(entry.file.parent_path().string()) + "”";
            }
        }
        const std::string file = "“" + VornVisibleText::line(gone.string()) + "”";
        sentences.push_back(m_context.t(
            "A change kept for the vault file " + file + " waits in " + where +
                ": that file is no longer there. Put the vault back at that place and unlock it to write the change "
                "into it.",
            file + " kasa dosyası için saklanan bir değişiklik " + where +
                " içinde bekliyor: o dosya artık orada değil. Değişikliği yazmak için kasayı o yere geri koyup kilidini "
                "açın."));
    }
    // Read before the last sentence is added: true only when that one stands alone. One item saved
    // now and nothing else gives true; one change waiting for a gone file as well gives false.
    const bool allWritten = sentences.empty();
    if (const std::string names = written(); !names.empty()) {
        sentences.push_back(m_context.t(
            "Saved now: your changes to " + names +
                ", which were not yet written to the vault's file when it was last locked.",
            "Şimdi kaydedildi: " + names +
                " üzerindeki değişiklikleriniz; kasa son kilitlendiğinde dosyasına henüz yazılmamıştı."));
    }
    std::string notice;
    for (const std::string& sentence : sentences) {
        notice += notice.empty() ? sentence : " " + sentence;
    }
    // Set before the notice is published, so that whoever reacts to the change reads the flag that
    // belongs to the new text.
    m_unsavedDraftNoticeAllWritten = allWritten;
    setUnsavedDraftNotice(notice);
}

// Returns false when the lock has already run and true when it waits for an answer. The action
// must be callable: it may be called at once, and a stored one that is empty would count as no
// question being open.
bool KeloStudioEditorSheet::askBeforeLock(std::function<void()> lock, Leaving leaving)
{
    if (!pendingDraft()) {
        lock();
        return false;
    }
    // A held lock action is itself the sign that a question is open. A second plain lock request
    // is dropped in favour of the first, and so is a second quit.
    if (m_pendingLock) {
        // Already asking: the first request is the one answered, except that a quit asked for meanwhile takes its
        // place (a quit locks too); the question comes to the front, in the words of what it now leads to.
        if (leaving == Leaving::quit && m_leaving != Leaving::quit) {
            m_pendingLock = std::move(lock);
            m_leaving = leaving;
        }
        emit lockQuestionRequested();
        return true;
    }
    m_pendingLock = std::move(lock);
    m_leaving = leaving;
    emit lockQuestionRequested();
    return true;
}

// Answers the open question: true runs the held action, false drops it, and the finished signal
// follows either way. With no question open nothing runs and nothing is emitted, so a repeated
// answer has no effect.
void KeloStudioEditorSheet::finishLockQuestion(bool lock)
{
    // Taken out before it is called, so a lock that comes back to askBeforeLock does not find the
    // question still open, and the action cannot run twice.
    std::function<void()> pending = std::exchange(m_pendingLock, {});
    if (lock && pending) {
        pending();
    }
    if (pending) {
        emit lockQuestionFinished(lock);
    }
}
