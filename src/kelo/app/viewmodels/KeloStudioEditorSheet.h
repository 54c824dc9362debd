#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/models/VaultItemKind.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"

#include <QtCore/QObject>

class KeloStudioItems;

// The item editor sheet's state: whether it shows, the item it edits (none: a new item) and the kind a new item
// starts as. The edit itself is saved through the items part.
//
// While the sheet shows, it lends its draft (`setDraftSource`), so that no lock drops it unasked: a lock that
// cannot wait stores it (`storeDraft`) while the vault file still opens with the session's key, and otherwise
// notes it (`noteUnsavedDraft`), so that the next unlock of that vault names it, wherever the vault lies by then:
// a note carries the vault's identity (KeloUnsavedDraftNotes::vaultIdentity) beside its path. A lock the user asks
// for goes through `askBeforeLock` and waits for the sheet's question.
class KeloStudioEditorSheet final : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;
    using Reason = KeloUnsavedDraftNotes::Reason;
    // What Save would store now, or none while the sheet holds no change.
    using DraftSource = std::function<std::optional<VaultItem>()>;

    // `baseFolder`: the program's folder, in whose notes folder a draft no lock could write is remembered for a
    // later start of the program; none keeps it in memory only.
    explicit KeloStudioEditorSheet(KeloStudioContext& context, std::optional<Path> baseFolder = std::nullopt,
                                   QObject* parent = nullptr);

    // Whether the editor saves this draft (its own Save refuses a blank title).
    [[nodiscard]] static bool editorWouldSave(const VaultItem& draft);

    // ---- Published fields.
    [[nodiscard]] bool showItemEditorSheet() const noexcept { return m_showItemEditorSheet; }
    void setShowItemEditorSheet(bool value);
    // The item as the sheet opened it: a save compares the stored item with it.
    [[nodiscard]] const std::optional<VaultItem>& editingItem() const noexcept { return m_editingItem; }
    void setEditingItem(std::optional<VaultItem> item);
    [[nodiscard]] VaultItemKind draftNewItemKind() const noexcept { return m_draftNewItemKind; }
    void setDraftNewItemKind(VaultItemKind kind);
    // Says, after an unlock, which drafts an earlier lock could not write; none when there is nothing to say.
    [[nodiscard]] const std::optional<std::string>& unsavedDraftNotice() const noexcept { return m_unsavedDraftNotice; }
    void setUnsavedDraftNotice(std::optional<std::string> notice);
    // Whether the notice only says that kept changes were written now (nothing for the user to check or redo).
    [[nodiscard]] bool unsavedDraftNoticeIsAllWritten() const noexcept { return m_unsavedDraftNoticeAllWritten; }

    // Opens the sheet on a new item of this kind.
    void beginNewItem(VaultItemKind kind);
    // Opens the sheet on a copy of this item; nothing for an item in the trash.
    void beginEditItem(const VaultItem& item);

    // ---- The draft of the open sheet.
    // `owner` names the lender, so that a sheet going away takes back only its own.
    void setDraftSource(DraftSource source, const void* owner = nullptr)
    {
        m_draftSource = std::move(source);
        m_draftOwner = owner;
    }
    void releaseDraftSource(const void* owner)
    {
        if (m_draftOwner == owner) {
            setDraftSource({});
        }
    }
    [[nodiscard]] std::optional<VaultItem> pendingDraft() const;
    // Hands a draft to the items. When the stored item changed since the sheet opened it (another program's
    // version was taken in meanwhile), both are kept: the draft goes in beside it as a new item, and the user is
    // told. An item gone from the vault meanwhile comes back as the draft.
    void storeDraft(KeloStudioItems& items, const VaultItem& draft);
    // Remembers a draft that could not be written as the user left it to the vault with `identity` at `vault`, for
    // that vault's next unlock. A note of `draftUnconfirmed` goes to disk only: it is taken back once the write is
    // known to be done.
    void noteUnsavedDraft(const Path& vault, std::string_view identity, const VaultItem& draft,
                          Reason reason = Reason::draftNotWritten);
    // Remembers, for this process only, the title of an item a note on disk names.
    void rememberUnsaved(const Path& vault, std::string_view identity, const VornUUID& id, VaultItemKind kind,
                         std::string title, Reason reason)
    {
        m_unsavedDrafts.push_back(UnsavedDraft{vault, std::string(identity), id, kind, reason, std::move(title)});
    }
    // Takes back a note on disk the draft no longer needs.
    void forgetUnsavedDraft(const Path& vault, std::string_view identity, const VornUUID& id, VaultItemKind kind,
                            Reason reason);
    // Takes back what this process remembered of an item (its change landed after all).
    void forgetRemembered(const Path& vault, std::string_view identity, const VornUUID& id, Reason reason);
    // Where the notes are kept on disk, first choice first (the data folder's, then the state folder's, taken when
    // the first cannot be written); none: in memory only.
    [[nodiscard]] const std::vector<Path>& notesFolders() const noexcept { return m_notesFolders; }
    // Adds the notes in the first folder that takes them; false (and logged) when none does.
    bool addNotes(const std::vector<KeloUnsavedDraftNotes::Note>& notes) const;
    // Takes the notes back from every folder.
    void removeNotes(const std::vector<KeloUnsavedDraftNotes::Note>& notes) const;
    // The notice for the vault just unlocked at `vault` with `document`: every noted draft of that vault, wherever
    // it lay when noted, by title where the document or this run still knows it; never another vault's. The notes of
    // that vault are gone afterwards.
    // `writtenNow`: items whose change an earlier lock kept unwritten and this unlock wrote into the vault.
    // `waitingForGoneFiles`: records said once as kept for a vault file that is gone.
    void announceUnsavedDrafts(const Path& vault, const VaultDocument& document,
                               const std::vector<VornUUID>& writtenNow = {},
                               const std::vector<KeloUnwrittenChanges::Entry>& waitingForGoneFiles = {});

    // What the user asked for that closes the editor.
    enum class Leaving { lock, quit };
    // A lock (or quit) the user asked for. Without a draft, `lock` runs at once; with one, the sheet asks first
    // (save, discard, or stay), and `lock` runs once it has saved or discarded. Returns whether it asks.
    bool askBeforeLock(std::function<void()> lock, Leaving leaving = Leaving::lock);
    [[nodiscard]] bool isAskingBeforeLock() const noexcept { return static_cast<bool>(m_pendingLock); }
    // What the question being asked is about.
    [[nodiscard]] Leaving leaving() const noexcept { return m_leaving; }
    // The sheet's answer: the draft was saved or discarded (the lock goes on), or the user stays (it does not).
    void finishLockQuestion(bool lock);

signals:
    void showItemEditorSheetChanged();
    void editingItemChanged();
    void draftNewItemKindChanged();
    void unsavedDraftNoticeChanged();
    // The open sheet asks whether to save or discard its draft before a lock.
    void lockQuestionRequested();
    // That question was answered: the draft saved or discarded and the lock going on (`locking`), or the user stays.
    void lockQuestionFinished(bool locking);

private:
    struct UnsavedDraft {
        Path vault;
        std::string identity;
        VornUUID id;
        VaultItemKind kind = VaultItemKind::login;
        Reason reason = Reason::draftNotWritten;
        // Known only in the run that noted it: never written to disk.
        std::string title;
        // Not a note: written into the vault by this unlock.
        bool writtenNow = false;
    };
    // The notes on disk of the vault with `identity` at `vault`, taken off it (also from where an older version of
    // the program kept them).
    [[nodiscard]] std::vector<UnsavedDraft> takeNotes(const Path& vault, std::string_view identity) const;
    [[nodiscard]] std::string namesOf(const std::vector<UnsavedDraft>& notes, const VaultDocument& document) const;

    KeloStudioContext& m_context;
    std::vector<Path> m_notesFolders;
    std::optional<Path> m_olderNotesFolder;
    bool m_showItemEditorSheet = false;
    std::optional<VaultItem> m_editingItem;
    VaultItemKind m_draftNewItemKind = VaultItemKind::login;
    std::optional<std::string> m_unsavedDraftNotice;
    bool m_unsavedDraftNoticeAllWritten = false;
    DraftSource m_draftSource;
    const void* m_draftOwner = nullptr;
    std::function<void()> m_pendingLock;
    Leaving m_leaving = Leaving::lock;
    // This run's notes, with their titles.
    std::vector<UnsavedDraft> m_unsavedDrafts;
};
