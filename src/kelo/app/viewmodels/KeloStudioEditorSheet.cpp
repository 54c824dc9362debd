#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"

#include <algorithm>
#include <utility>

#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"

KeloStudioEditorSheet::KeloStudioEditorSheet(KeloStudioContext& context, std::optional<Path> notesFolder,
                                             QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_notesFolder(std::move(notesFolder))
{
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
    setEditingItem(std::nullopt);
    setShowItemEditorSheet(true);
}

void KeloStudioEditorSheet::beginEditItem(const VaultItem& item)
{
    if (item.isTrashed()) {
        return;
    }
    m_context.touchActivity();
    setDraftNewItemKind(item.kind);
    setEditingItem(item);
    setShowItemEditorSheet(true);
}

std::optional<VaultItem> KeloStudioEditorSheet::pendingDraft() const
{
    return m_draftSource ? m_draftSource() : std::nullopt;
}

void KeloStudioEditorSheet::storeDraft(KeloStudioItems& items, const VaultItem& draft)
{
    const std::optional<VaultItem> stored = items.storedItem(draft.id);
    // Changed under the sheet: another program's version was taken in since it opened. Written over, that version
    // would be gone without a word; kept beside it, the user sees both and keeps what they want.
    if (stored && m_editingItem && m_editingItem->id == draft.id && *stored != *m_editingItem) {
        // As a merge keeps the session's version of an item both sides changed: a new item, marked in its title.
        VaultItem copy = draft;
        copy.id = VornUUID::random(*m_context.random());
        copy.title += m_context.t(" (my version)", " (benim sürümüm)");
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

void KeloStudioEditorSheet::noteUnsavedDraft(const Path& vault, const VaultItem& draft)
{
    m_unsavedDrafts.push_back(UnsavedDraft{vault, draft.id, draft.kind, draft.title});
    if (!m_notesFolder) {
        return;
    }
    // Also for a later start: the program may be ending (a signal, the session's end).
    std::vector<UnsavedDraft> notes = readNotes();
    notes.push_back(UnsavedDraft{vault, draft.id, draft.kind, {}});
    try {
        writeNotes(notes);
    } catch (const std::exception& error) {
        m_context.logger()->warn(std::string("The note of an unsaved draft could not be written: ") + error.what(),
                                 "vault");
    }
}

void KeloStudioEditorSheet::announceUnsavedDrafts(const Path& vault, const VaultDocument& document)
{
    std::vector<UnsavedDraft> found;
    const auto take = [&](std::vector<UnsavedDraft>& from) {
        for (auto note = from.begin(); note != from.end();) {
            if (note->vault != vault) {
                ++note;
                continue;
            }
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const UnsavedDraft& other) { return other.id == note->id; });
            if (!seen) {
                found.push_back(*note);
            }
            note = from.erase(note);
        }
    };
    take(m_unsavedDrafts);
    if (m_notesFolder) {
        std::vector<UnsavedDraft> notes = readNotes();
        const std::size_t before = notes.size();
        take(notes);
        if (notes.size() != before) {
            try {
                writeNotes(notes);
            } catch (const std::exception& error) {
                m_context.logger()->warn(std::string("The notes of unsaved drafts could not be updated: ") +
                                             error.what(),
                                         "vault");
            }
        }
    }
    if (found.empty()) {
        return;
    }
    const VornLanguage language = m_context.settings().language;
    std::string names;
    for (const UnsavedDraft& note : found) {
        std::string name = note.title;
        if (name.empty()) {
            const auto item = std::find_if(document.items.begin(), document.items.end(),
                                           [&](const VaultItem& candidate) { return candidate.id == note.id; });
            if (item != document.items.end()) {
                name = item->title;
            }
        }
        const std::string kind = VaultItemKinds::singularTitle(note.kind, language);
        const std::string shown =
            name.empty() ? m_context.t("a new " + kind, "yeni bir " + kind) : "“" + name + "”";
        names += names.empty() ? shown : ", " + shown;
    }
    setUnsavedDraftNotice(m_context.t(
        "Not saved: your edit of " + names +
            ". When the vault was locked, its file had been given another master password elsewhere, so the draft "
            "could not be written. Make the change again.",
        "Kaydedilmedi: " + names +
            " üzerindeki düzenlemeniz. Kasa kilitlendiğinde dosyasına başka bir yerde başka bir ana parola "
            "verilmişti; bu yüzden taslak yazılamadı. Değişikliği yeniden yapın."));
}

std::vector<KeloStudioEditorSheet::UnsavedDraft> KeloStudioEditorSheet::readNotes() const
{
    std::vector<UnsavedDraft> notes;
    for (const KeloUnsavedDraftNotes::Note& note : KeloUnsavedDraftNotes::read(*m_notesFolder)) {
        notes.push_back(UnsavedDraft{note.vault, note.id, note.kind, {}});
    }
    return notes;
}

void KeloStudioEditorSheet::writeNotes(const std::vector<UnsavedDraft>& notes) const
{
    std::vector<KeloUnsavedDraftNotes::Note> written;
    for (const UnsavedDraft& note : notes) {
        written.push_back(KeloUnsavedDraftNotes::Note{note.vault, note.id, note.kind});
    }
    KeloUnsavedDraftNotes::write(*m_notesFolder, written);
}

bool KeloStudioEditorSheet::askBeforeLock(std::function<void()> lock, Leaving leaving)
{
    if (!pendingDraft()) {
        lock();
        return false;
    }
    if (m_pendingLock) {
        // Already asking: the first request is the one answered; the question comes to the front.
        emit lockQuestionRequested();
        return true;
    }
    m_pendingLock = std::move(lock);
    m_leaving = leaving;
    emit lockQuestionRequested();
    return true;
}

void KeloStudioEditorSheet::finishLockQuestion(bool lock)
{
    std::function<void()> pending = std::exchange(m_pendingLock, {});
    if (lock && pending) {
        pending();
    }
}
