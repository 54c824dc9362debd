#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelo/app/viewmodels/KeloItemIndex.h"
#include "kelo/app/viewmodels/KeloItemList.h"
#include "kelo/app/viewmodels/KeloSidebarDestination.h"
#include "kelo/app/viewmodels/KeloSortMode.h"
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioDocumentAccess.h"
#include "kelo/core/models/SecretEnvironment.h"
#include "kelo/core/models/VaultAttachment.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentChanges.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/models/VaultItemKind.h"
#include "vornkit/core/VornUUID.h"

#include <QtCore/QObject>

// The studio's items: the open document, the item list's inputs (page, environment, search, order), the
// selection, the lists and counts derived from them, and every change of items: edits, favourites, the trash and
// attachments.
//
// `destination`, `environmentFilter`, `searchQuery` and `sortMode` also recompute the item list when the value
// really changes. Derived fields are assigned only by the list recomputation.
//
// Calls no other part. The session hands it each session's document and says whether one is open; every change
// of items asks for a save through `saveRequested`, which the session answers. The parts that open, save, import
// and audit the document reach it through `documentAccess`, and through nothing else that is not public here.
class KeloStudioItems final : public QObject, private KeloStudioDocumentAccess {
    Q_OBJECT

public:
    using Path = KeloStudioContext::Path;

    // How long a trashed item is kept.
    static constexpr std::int64_t trashRetentionDays = 30;

    explicit KeloStudioItems(KeloStudioContext& context, QObject* parent = nullptr);

    // ---- Published: the document, the list's inputs and the selection.
    [[nodiscard]] const VaultDocument& document() const noexcept { return *m_document; }
    // `index`, when given, was made for exactly these items (on the worker that decoded them). The document handed
    // in is what the vault file holds (read at an unlock or a reload, written by a rotation) or the placeholder of
    // a lock: the pending changes start afresh.
    void setDocument(VaultDocument document, std::optional<KeloItemIndex> index = std::nullopt);
    // A document that differs from the vault file as last read by `unsaved` (a merge's result): those become the
    // pending changes.
    void setDocument(VaultDocument document, VaultDocumentChanges unsaved);
    [[nodiscard]] const KeloSidebarDestination& destination() const noexcept { return m_destination; }
    void setDestination(KeloSidebarDestination destination);
    [[nodiscard]] const std::optional<SecretEnvironment>& environmentFilter() const noexcept
    {
        return m_environmentFilter;
    }
    void setEnvironmentFilter(std::optional<SecretEnvironment> filter);
    [[nodiscard]] const std::string& searchQuery() const noexcept { return m_searchQuery; }
    void setSearchQuery(std::string query);
    [[nodiscard]] KeloSortMode sortMode() const noexcept { return m_sortMode; }
    void setSortMode(KeloSortMode mode);
    [[nodiscard]] const std::optional<VornUUID>& selectedItemID() const noexcept { return m_selectedItemID; }
    void setSelectedItemID(std::optional<VornUUID> id);
    [[nodiscard]] std::int64_t searchFocusNonce() const noexcept { return m_searchFocusNonce; }
    void setSearchFocusNonce(std::int64_t nonce);
    // The item whose id is `selectedItemID` (trashed items included), else none.
    [[nodiscard]] std::optional<VaultItem> selectedItem() const;
    // The stored item with this id (trashed items included), else none: what a button of the detail pane acts on
    // when clicked, so a card kept across a save never acts on the version it was made for.
    [[nodiscard]] std::optional<VaultItem> storedItem(const VornUUID& id) const;
    // The selected item while the item list holds it, else none: what the detail and the commands act on, so that
    // nothing acts on an item a search or a filter hides.
    [[nodiscard]] std::optional<VaultItem> shownSelectedItem() const;
    // Moves the keyboard focus to the list's search field (leaving a tool page); nothing while locked.
    void requestFocusSearch();
    // Shows the stored item with this id in the list and selects it, so that what a command then acts on is what
    // the user sees: goes to `page` (the current page when none) if that page lists the item, else to all items
    // (the trash for a trashed item), then clears the environment filter and the search where they hide it.
    // Nothing while locked or when no item has the id.
    void revealItem(const VornUUID& id, std::optional<KeloSidebarDestination> page = std::nullopt);
    // Selects the item list's first item (none when the list is empty).
    void selectFirstFilteredItem();

    // ---- Derived (read-only; see recomputeAllCaches).
    [[nodiscard]] const KeloItemList& filteredItems() const noexcept { return m_filteredItems; }
    [[nodiscard]] std::int64_t activeItemCount() const noexcept { return m_activeItemCount; }
    [[nodiscard]] const std::map<VaultItemKind, std::int64_t>& categoryCounts() const noexcept
    {
        return m_categoryCounts;
    }
    [[nodiscard]] std::int64_t count(VaultItemKind kind) const;
    [[nodiscard]] std::int64_t favoriteCount() const noexcept { return m_favoriteCount; }
    [[nodiscard]] std::int64_t trashedCount() const noexcept { return m_trashedCount; }
    [[nodiscard]] const KeloItemList& favoriteTOTPItems() const noexcept { return m_favoriteTOTPItems; }
    [[nodiscard]] const KeloItemList& envSecretItems() const noexcept { return m_envSecretItems; }
    [[nodiscard]] const KeloItemList& sshKeyItems() const noexcept { return m_sshKeyItems; }
    // Raised by every change of the document's content, so a rotation or a scan can tell whether edits came in
    // meanwhile.
    [[nodiscard]] std::uint64_t documentRevision() const noexcept { return m_documentRevision; }
    // The per-item values the list keeps between changes of the document (tests and benchmarks count its work).
    [[nodiscard]] const KeloItemIndex& itemIndex() const noexcept { return m_itemIndex; }
    void recomputeAllCaches();
    void recomputeFilteredItems();

    // ---- Changes not yet on disk.
    // Every change of the document (an edit, a favourite, the trash, a deletion, an attachment, an import, the
    // folders) records the items and folders it touches, as they were before, in changeDocument. What the session
    // changed since the vault file was last read or written, the oldest record of each item winning: what a merge
    // with a file changed elsewhere carries over (VaultDocumentMerge), or what a lock that cannot write names.
    [[nodiscard]] VaultDocumentChanges pendingChanges() const;
    [[nodiscard]] bool hasPendingChanges() const noexcept;
    // Called as a save lends the document: the changes made so far go with it. Returns the save's ticket.
    [[nodiscard]] std::uint64_t markPendingChangesSaving();
    // The save with this ticket wrote the document as it was lent: the changes it carried (and those of every save
    // lent before it) are on disk; later ones stay pending. A failed save calls nothing: its changes stay pending.
    void pendingChangesSaved(std::uint64_t ticket);
    // The pending changes, forgotten here: for a lock that names what could not be written.
    [[nodiscard]] VaultDocumentChanges takePendingChanges();
    // Forgets every pending change (wiping the items recorded): the document as it is now is on disk.
    void clearPendingChanges() noexcept;

    // ---- Item operations, trash and attachments.
    void upsertItem(const VaultItem& item);
    void duplicateItem(const VaultItem& item);
    void toggleFavorite(const VaultItem& item);
    void moveToTrash(const VaultItem& item);
    void restoreFromTrash(const VaultItem& item);
    void permanentlyDeleteItem(const VaultItem& item);
    void deleteItem(const VaultItem& item);
    void emptyTrash();
    void presentAddAttachmentPanel(const VornUUID& itemID);
    void addAttachment(const Path& file, const VornUUID& itemID);
    void removeAttachment(const VornUUID& attachmentID, const VornUUID& itemID);
    void exportAttachment(const VaultAttachment& attachment);

signals:
    void documentChanged();
    void destinationChanged();
    void environmentFilterChanged();
    void searchQueryChanged();
    void sortModeChanged();
    void selectedItemIDChanged();
    void searchFocusNonceChanged();
    void filteredItemsChanged();
    void activeItemCountChanged();
    void categoryCountsChanged();
    void favoriteCountChanged();
    void trashedCountChanged();
    void favoriteTOTPItemsChanged();
    void envSecretItemsChanged();
    void sshKeyItemsChanged();
    // A change of items is in the document and wants to reach the disk (with a backup first when asked).
    void saveRequested(bool createBackup);
    // An item was added or replaced by upsertItem; sent before its save is asked for.
    void itemStored(const VaultItem& item);

private:
    // Only the view model, which builds the session, the vault files and the tools, hands this on; a screen holding
    // the items cannot reach it.
    friend class KeloStudioViewModel;
    [[nodiscard]] KeloStudioDocumentAccess& documentAccess() noexcept { return *this; }

    // ---- KeloStudioDocumentAccess (documented there).
    void setSessionOpen(bool open) noexcept override { m_sessionOpen = open; }
    // See writableDocument for how a loan keeps the document unchanged.
    [[nodiscard]] std::shared_ptr<const VaultDocument> sharedDocument() const override;
    void changeDocument(const std::function<void(VaultDocument&)>& change,
                        const std::optional<VornUUID>& onlyItem) override;
    void stampDocument() override;
    [[nodiscard]] const VaultItem* findItem(const VornUUID& id) const override;
    [[nodiscard]] VaultDocument makePlaceholderDocument() const override;

    // Puts the document in place of the open one, with the index made for it if any; the pending changes are the
    // caller's to set.
    void replaceDocument(VaultDocument document, std::optional<KeloItemIndex> index);
    // The open document to change in place. Copied first only while a save or an audit still holds it: the
    // workers' release of their loans, not the pointer's use count (a relaxed read that orders nothing), tells
    // that their reads are over.
    [[nodiscard]] VaultDocument& writableDocument();
    // Runs `change` on the writable document, recording in the pending changes what it touched as it was before:
    // `onlyItem`'s record is taken before it runs; a change of any item is told from a copy of the items taken
    // before it (a rare change: an import, emptying the trash).
    void applyRecorded(const std::function<void(VaultDocument&)>& change, const std::optional<VornUUID>& onlyItem);
    // Changes the stored item with this id (as changeDocument does) and stamps it as updated now.
    void changeStoredItem(const VornUUID& id, const std::function<void(VaultItem&)>& change);
    // Where in the document the first item with this id is, if any.
    [[nodiscard]] std::optional<std::size_t> itemPosition(const VornUUID& id) const;
    // Clears the selection when the item list no longer holds it (none on a tool page, which shows no list).
    void dropSelectionTheListHides();
    [[nodiscard]] bool listShows(const VornUUID& id) const;

    void setFilteredItems(KeloItemList items);
    // The derived lists after a change of `onlyItem` (none: of any item); all are made again, as they point into
    // the document, unless `listsHold`: that one item changed where it lies, in the same storage, and joined or
    // left no list.
    void recomputeDerivedLists(const std::optional<VornUUID>& onlyItem, bool listsHold);
    template <typename T>
    void publish(T& field, T value, void (KeloStudioItems::*changed)())
    {
        m_context.publish(*this, field, std::move(value), changed);
    }

    KeloStudioContext& m_context;
    bool m_sessionOpen = false;
    // Whether the derived lists were last made for an open session's document.
    bool m_derivedListsOpen = false;
    std::uint64_t m_documentRevision = 0;
    // Shared with the saves and audits that read it; see writableDocument.
    std::shared_ptr<VaultDocument> m_document;
    // How many loans of `m_document` (sharedDocument) are still held; a new count for each new document.
    std::shared_ptr<std::atomic<int>> m_documentLoans;
    // Documents replaced since the derived lists were last made, which those lists may still point into.
    std::vector<std::shared_ptr<const VaultDocument>> m_replacedDocuments;
    KeloItemIndex m_itemIndex;
    // The last item found by id, for this revision of the document: the selected item is looked up many times
    // between two changes (the detail pane, the menus, the editor), each a walk of the whole document otherwise.
    struct FoundItem {
        std::uint64_t revision = 0;
        VornUUID id;
        std::size_t at = 0;
    };
    mutable std::optional<FoundItem> m_lastFound;
    // The pending changes in segments: those lent with each save still in flight, oldest first, under its ticket,
    // and those made since the last lend.
    struct ChangesSaving {
        std::uint64_t ticket = 0;
        VaultDocumentChanges changes;
    };
    std::vector<ChangesSaving> m_changesSaving;
    VaultDocumentChanges m_changesSinceLend;
    std::uint64_t m_nextSaveTicket = 1;

    KeloSidebarDestination m_destination = KeloSidebarDestination::allItems();
    std::optional<SecretEnvironment> m_environmentFilter;
    std::string m_searchQuery;
    KeloSortMode m_sortMode = KeloSortMode::updatedNewest;
    std::optional<VornUUID> m_selectedItemID;
    std::int64_t m_searchFocusNonce = 0;

    KeloItemList m_filteredItems;
    std::int64_t m_activeItemCount = 0;
    std::map<VaultItemKind, std::int64_t> m_categoryCounts;
    std::int64_t m_favoriteCount = 0;
    std::int64_t m_trashedCount = 0;
    KeloItemList m_favoriteTOTPItems;
    KeloItemList m_envSecretItems;
    KeloItemList m_sshKeyItems;

};
