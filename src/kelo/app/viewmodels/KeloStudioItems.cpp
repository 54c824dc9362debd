/*
 * Holds the vault document and keeps an id index, the derived lists and a record of unsaved
 * changes in step with it. An edit runs through `changeDocument`: the revision goes up,
 * `applyRecorded` notes what the items were before, index and lists are brought up to date, and
 * then the change is announced. A saver borrows the document through `sharedDocument`; an edit
 * during the loan goes to a copy, so the borrower's stays still. Pending changes move to a
 * ticketed segment when a save begins and are dropped once it is reported done. Page, filter and
 * search setters remake the visible list, then drop a selection it no longer shows.
 */
#include "kelo/app/viewmodels/KeloStudioItems.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "vornkit/utilities/VornUnicodeText.h"

KeloStudioItems::KeloStudioItems(KeloStudioContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
    m_document = std::make_shared<VaultDocument>(makePlaceholderDocument());
    // Every document object has its own loan counter, and the two are replaced together.
    m_documentLoans = std::make_shared<std::atomic<int>>(0);
    m_itemIndex.rebuild(m_document->items);
}

// ---- Published setters.

void KeloStudioItems::setDocument(VaultDocument document, std::optional<KeloItemIndex> index)
{
    // The records describe the document being replaced and would be wrong against the new one.
    clearPendingChanges();
    replaceDocument(std::move(document), std::move(index));
}

void KeloStudioItems::setDocument(VaultDocument document, VaultDocumentChanges unsaved)
{
    clearPendingChanges();
    // In place before the change is announced, so whoever hears of it sees what is still to be written.
    m_changesSinceLend = std::move(unsaved);
    replaceDocument(std::move(document), std::nullopt);
}

void KeloStudioItems::replaceDocument(VaultDocument document, std::optional<KeloItemIndex> index)
{
    // Makes the position remembered in `m_lastFound` stale, since it is trusted only for the
    // revision it was found in.
    ++m_documentRevision;
    // The derived lists may point into the old document until they are made again.
    m_replacedDocuments.push_back(std::move(m_document));
    m_document = std::make_shared<VaultDocument>(std::move(document));
    m_documentLoans = std::make_shared<std::atomic<int>>(0);
    // A supplied index spares the rebuild, but is taken only if it covers these very items;
    // otherwise one is built here.
    if (index && index->covers(m_document->items)) {
        m_itemIndex = std::move(*index);
    } else {
        m_itemIndex.rebuild(m_document->items);
    }
    emit documentChanged();
}

// ---- Changes not yet on disk.

VaultDocumentChanges KeloStudioItems::pendingChanges() const
{
    // Goes from the newest segment back to the oldest, so each one absorbed directly precedes what
    // is gathered so far. With segments 1 and 2 being saved, the current changes absorb 2, then 1.
    VaultDocumentChanges pending = m_changesSinceLend;
    for (auto saving = m_changesSaving.rbegin(); saving != m_changesSaving.rend(); ++saving) {
        pending.absorbEarlier(saving->changes);
    }
    return pending;
}

bool KeloStudioItems::hasPendingChanges() const noexcept
{
    // Changes handed to a save still count as pending until `pendingChangesSaved` drops them, so a
    // save that fails loses none of them.
    return !m_changesSinceLend.isEmpty() || !m_changesSaving.empty();
}

std::uint64_t KeloStudioItems::markPendingChangesSaving()
{
    // A ticket is given out even when nothing changed; it then has no segment, but can still be
    // reported as saved.
    const std::uint64_t ticket = m_nextSaveTicket++;
    if (!m_changesSinceLend.isEmpty()) {
        m_changesSaving.push_back(ChangesSaving{ticket, std::move(m_changesSinceLend)});
        // A moved-from record has no state to rely on, so it is emptied explicitly before the next
        // segment starts.
        m_changesSinceLend.clear();
    }
    return ticket;
}

void KeloStudioItems::pendingChangesSaved(std::uint64_t ticket)
{
    // A later save contains the earlier changes too. With tickets 3 and 4 under way, reporting 4
    // drops both, while reporting 3 leaves 4 pending.
    std::erase_if(m_changesSaving, [ticket](const ChangesSaving& saving) { return saving.ticket <= ticket; });
}

VaultDocumentChanges KeloStudioItems::takePendingChanges()
{
    VaultDocumentChanges pending = pendingChanges();
    clearPendingChanges();
    return pending;
}

void KeloStudioItems::clearPendingChanges() noexcept
{
    m_changesSaving.clear();
    m_changesSinceLend.clear();
}

void KeloStudioItems::applyRecorded(const std::function<void(VaultDocument&)>& change,
                                    const std::optional<VornUUID>& onlyItem)
{
    // Each record is the item as it was when the segment began: the first change of it since then takes it.
    VaultDocumentChanges& changes = m_changesSinceLend;
    std::optional<std::vector<std::string>> foldersBefore;
    // Folders are copied for comparison only while this segment has no base for them; once
    // recorded, the older base stands.
    if (!changes.baseFolders()) {
        foldersBefore = m_document->folders;
    }
    std::optional<std::vector<VaultItem>> itemsBefore;
    // With `onlyItem`, the change must touch no other item: only that one is recorded, and an edit
    // elsewhere in the items would go unnoticed. It is recorded even if the change leaves it
    // equal. Folders are compared in both modes.
    if (onlyItem) {
        if (!changes.holds(*onlyItem)) {
            // Must come before the change, while the old item can still be found. A null pointer
            // records that no such item existed, which marks it as new.
            changes.recordItem(*onlyItem, findItem(*onlyItem));
        }
    } else {
        // A full copy of the items, needed to find out which ones changed; passing an id avoids
        // this cost.
        itemsBefore = m_document->items;
    }
    change(writableDocument());
    if (foldersBefore && *foldersBefore != m_document->folders) {
        changes.recordFolders(*foldersBefore);
    }
    if (!itemsBefore) {
        return;
    }
    // Each id's first item before, and whether the change left an item with that id.
    std::unordered_map<VornUUID, std::pair<const VaultItem*, bool>> before;
    before.reserve(itemsBefore->size());
    for (const VaultItem& item : *itemsBefore) {
        // `try_emplace` keeps the first item when an id occurs twice, the same one a search by id
        // finds.
        before.try_emplace(item.id, &item, false);
    }
    for (const VaultItem& item : m_document->items) {
        const auto found = before.find(item.id);
        if (found == before.end()) {
            // Items A and B becoming a changed A and a new C give three records: A with its old
            // state, C with null here, and B with its old state in the last loop, because nothing
            // marked it as left.
            changes.recordItem(item.id, nullptr);
            continue;
        }
        auto& [was, left] = found->second;
        // Changed, or a second item with an id the document held already.
        if (left || !(item == *was)) {
            changes.recordItem(item.id, was);
        }
        left = true;
    }
    for (const VaultItem& item : *itemsBefore) {
        const auto& [was, left] = before.at(item.id);
        // The address test lets only the first holder of an id through, so a duplicated id that
        // vanished is recorded once.
        if (was == &item && !left) {
            changes.recordItem(item.id, was);
        }
    }
}

std::shared_ptr<const VaultDocument> KeloStudioItems::sharedDocument() const
{
    // Counted before the pointer is handed out, so an edit made after this call sees the loan.
    // Copies of the returned pointer share one deleter and count as one loan.
    m_documentLoans->fetch_add(1, std::memory_order_relaxed);
    // The worker's reads come before its release of the loan; writableDocument's acquiring read follows it.
    return std::shared_ptr<const VaultDocument>(
        m_document.get(), [document = m_document, loans = m_documentLoans](const VaultDocument*) mutable {
            // The reference is given up before the count drops, so a count of zero means no loan
            // holds the document any more. The deleter keeps the counter it was made with: a loan
            // of a replaced document cannot lower the count of its successor.
            document.reset();
            loans->fetch_sub(1, std::memory_order_release);
        });
}

VaultDocument& KeloStudioItems::writableDocument()
{
    // Copies on write: a lent document may be being read on another thread and must not change.
    // The old one is kept because the derived lists may still point into it. The returned
    // reference holds until the document is next replaced.
    if (m_documentLoans->load(std::memory_order_acquire) > 0) {
        auto copy = std::make_shared<VaultDocument>(*m_document);
        m_replacedDocuments.push_back(std::move(m_document));
        m_document = std::move(copy);
        m_documentLoans = std::make_shared<std::atomic<int>>(0);
    }
    return *m_document;
}

namespace {

// What decides whether an item is in the derived lists and counts, and in which.
auto listFacts(const VaultItem& item)
{
    return std::make_tuple(item.isTrashed(), item.kind, item.isFavorite, VornUnicodeText::isBlank(item.totpURI));
}

} // namespace

void KeloStudioItems::changeDocument(const std::function<void(VaultDocument&)>& change,
                                     const std::optional<VornUUID>& onlyItem)
{
    ++m_documentRevision;
    // Where the one changed item lies before the change, to tell afterwards whether every list still holds it.
    const std::vector<VaultItem>& before = m_document->items;
    // Kept only to be compared, not read through: the change may reallocate the items or move the
    // edit to a copy.
    const VaultItem* storage = before.data();
    const std::size_t count = before.size();
    std::optional<std::size_t> place;
    // Holds meaningful values only when `place` is set, which is why `listsHold` tests that first.
    decltype(listFacts(std::declval<const VaultItem&>())) factsBefore;
    if (onlyItem) {
        const auto found = std::find_if(before.begin(), before.end(),
                                        [&](const VaultItem& item) { return item.id == *onlyItem; });
        if (found != before.end()) {
            place = static_cast<std::size_t>(found - before.begin());
            factsBefore = listFacts(*found);
        }
    }
    applyRecorded(change, onlyItem);
    const std::vector<VaultItem>& after = m_document->items;
    // Renaming the third of five items leaves address, count, id and facts alike, so the lists
    // still hold it. Flipping its favourite mark changes the facts; a copy made for a loan changes
    // the address. The size is compared before indexing, which keeps `place` in range.
    const bool listsHold = place && after.data() == storage && after.size() == count &&
                           after[*place].id == *onlyItem && listFacts(after[*place]) == factsBefore;
    if (onlyItem) {
        m_itemIndex.update(m_document->items, *onlyItem);
    } else {
        m_itemIndex.rebuild(m_document->items);
    }
    // The lists point into the document, so they are made again before anyone hears of the change.
    recomputeDerivedLists(onlyItem, listsHold);
    emit documentChanged();
}

void KeloStudioItems::changeStoredItem(const VornUUID& id, const std::function<void(VaultItem&)>& change)
{
    // Changes the first item with this id and stamps it afterwards, so a date set by the callback
    // is overwritten. An unknown id changes no item, yet the revision rises and the change is
    // announced; callers here look the item up first.
    changeDocument(
        [&](VaultDocument& document) {
            for (VaultItem& candidate : document.items) {
                if (candidate.id == id) {
                    change(candidate);
                    candidate.updatedAt = m_context.nowDate();
                    break;
                }
            }
        },
        id);
}

void KeloStudioItems::setDestination(KeloSidebarDestination destination)
{
    // Kept because `publish` overwrites the member, and the list is remade only for a real change.
    // It must be remade before the selection is tested against it.
    const KeloSidebarDestination previous = m_destination;
    publish(m_destination, destination, &KeloStudioItems::destinationChanged);
    if (!(previous == m_destination)) {
        recomputeFilteredItems();
        dropSelectionTheListHides();
    }
}

void KeloStudioItems::dropSelectionTheListHides()
{
    // A list that does not hold the selected item must not sit beside its detail. A tool page shows no list.
    if (m_selectedItemID && !m_destination.isToolPage() && !listShows(*m_selectedItemID)) {
        setSelectedItemID(std::nullopt);
    }
}

bool KeloStudioItems::listShows(const VornUUID& id) const
{
    return std::any_of(m_filteredItems.begin(), m_filteredItems.end(),
                       [&](const VaultItem& item) { return item.id == id; });
}

void KeloStudioItems::setEnvironmentFilter(std::optional<SecretEnvironment> filter)
{
    const std::optional<SecretEnvironment> previous = m_environmentFilter;
    publish(m_environmentFilter, filter, &KeloStudioItems::environmentFilterChanged);
    if (previous != m_environmentFilter) {
        recomputeFilteredItems();
        dropSelectionTheListHides();
    }
}

void KeloStudioItems::setSearchQuery(std::string query)
{
    const std::string previous = m_searchQuery;
    publish(m_searchQuery, std::move(query), &KeloStudioItems::searchQueryChanged);
    if (previous != m_searchQuery) {
        recomputeFilteredItems();
        dropSelectionTheListHides();
    }
}

void KeloStudioItems::setSortMode(KeloSortMode mode)
{
    const KeloSortMode previous = m_sortMode;
    publish(m_sortMode, mode, &KeloStudioItems::sortModeChanged);
    if (previous != m_sortMode) {
        // Sorting only reorders the list, so the selected item cannot drop out of it and needs no
        // test.
        recomputeFilteredItems();
    }
}

void KeloStudioItems::setSelectedItemID(std::optional<VornUUID> id)
{
    publish(m_selectedItemID, std::move(id), &KeloStudioItems::selectedItemIDChanged);
}

void KeloStudioItems::setSearchFocusNonce(std::int64_t nonce)
{
    publish(m_searchFocusNonce, nonce, &KeloStudioItems::searchFocusNonceChanged);
}

void KeloStudioItems::setFilteredItems(KeloItemList items)
{
    publish(m_filteredItems, std::move(items), &KeloStudioItems::filteredItemsChanged);
}

std::optional<VaultItem> KeloStudioItems::selectedItem() const
{
    if (!m_selectedItemID) {
        return std::nullopt;
    }
    // Gives a copy, which stays valid when the document changes later.
    return storedItem(*m_selectedItemID);
}

std::optional<VaultItem> KeloStudioItems::storedItem(const VornUUID& id) const
{
    const std::optional<std::size_t> at = itemPosition(id);
    if (!at) {
        return std::nullopt;
    }
    return m_document->items[*at];
}

std::optional<std::size_t> KeloStudioItems::itemPosition(const VornUUID& id) const
{
    const std::vector<VaultItem>& items = m_document->items;
    // The revision alone is not enough. `changeDocument` raises it before the change, and
    // recording then looks the item up, so a position can be remembered under the new revision and
    // shifted by the erase that follows. Comparing the id at that position catches this.
    if (m_lastFound && m_lastFound->revision == m_documentRevision && m_lastFound->id == id &&
        m_lastFound->at < items.size() && items[m_lastFound->at].id == id) {
        return m_lastFound->at;
    }
    std::optional<std::size_t> at;
    // The index's answer is taken only when the item there has this id: one made for other items is walked past.
    if (m_itemIndex.covers(items)) {
        if (const std::optional<std::size_t> indexed = m_itemIndex.find(id); indexed && items[*indexed].id == id) {
            at = indexed;
        }
    }
    // Walks the items when the index does not cover them or has no usable answer. A miss is not
    // remembered and is searched for again next time.
    if (!at) {
        const auto found =
            std::find_if(items.begin(), items.end(), [&id](const VaultItem& item) { return item.id == id; });
        if (found == items.end()) {
            return std::nullopt;
        }
        at = static_cast<std::size_t>(found - items.begin());
    }
    m_lastFound = FoundItem {m_documentRevision, id, *at};
    return at;
}

std::optional<VaultItem> KeloStudioItems::shownSelectedItem() const
{
    // Stricter than `selectedItem`: a selection the current list does not hold counts as none.
    if (!m_selectedItemID || !listShows(*m_selectedItemID)) {
        return std::nullopt;
    }
    return selectedItem();
}

void KeloStudioItems::requestFocusSearch()
{
    if (!m_sessionOpen) {
        return;
    }
    // A tool page shows no list to search, so the page of all items is opened first.
    if (m_destination.isToolPage()) {
        setDestination(KeloSidebarDestination::allItems());
    }
    // Wrapping addition: the counter only has to change.
    const auto next = static_cast<std::int64_t>(static_cast<std::uint64_t>(m_searchFocusNonce) + 1u);
    setSearchFocusNonce(next);
}

namespace {

// Whether the page lists the item before any environment filter or search narrows it.
bool pageLists(const KeloSidebarDestination& page, const VaultItem& item)
{
    using Case = KeloSidebarDestination::Case;
    // A trashed item belongs to the trash page and no other; a live one falls to the default there
    // and is not listed.
    if (item.isTrashed()) {
        return page.kindOfPage() == Case::trash;
    }
    switch (page.kindOfPage()) {
    case Case::allItems:
        return true;
    case Case::favorites:
        return item.isFavorite;
    case Case::category:
        return item.kind == page.categoryKind();
    default:
        return false;
    }
}

} // namespace

void KeloStudioItems::revealItem(const VornUUID& id, std::optional<KeloSidebarDestination> page)
{
    const VaultItem* stored = findItem(id);
    if (!m_sessionOpen || stored == nullptr) {
        return;
    }
    const KeloSidebarDestination wanted = page.value_or(m_destination);
    // Copied out before the setters below emit signals, since a listener that changes the document
    // could leave `stored` pointing at a replaced item.
    const bool trashed = stored->isTrashed();
    const SecretEnvironment environment = stored->environment;
    // Gives up as little of the user's view as it can: first the page, only if it cannot list the
    // item, then the environment filter, then the search. Each setter remakes the list, so the
    // next test sees its effect, and a search that matches the item stays.
    if (pageLists(wanted, *stored)) {
        setDestination(wanted);
    } else {
        setDestination(trashed ? KeloSidebarDestination::trash() : KeloSidebarDestination::allItems());
    }
    // The trash page ignores the environment filter; elsewhere it goes only when it hides the item.
    if (!listShows(id) && !trashed && m_environmentFilter && *m_environmentFilter != environment) {
        setEnvironmentFilter(std::nullopt);
    }
    if (!listShows(id)) {
        setSearchQuery(std::string());
    }
    // Comes last, because the setters above drop a selection that their list hides.
    setSelectedItemID(id);
}

VaultDocument KeloStudioItems::makePlaceholderDocument() const
{
    VaultDocument document;
    document.schemaVersion = 1;
    document.vaultName = "Personal & Dev Vault";
    document.createdAt = m_context.nowDate();
    document.updatedAt = document.createdAt;
    document.folders = {"Personal", "Work", "Infrastructure", "Finance"};
    return document;
}

void KeloStudioItems::stampDocument()
{
    // Only the document's date changes, so index and lists are not remade here. It also bypasses
    // `applyRecorded`: the new date by itself does not count as a pending change.
    ++m_documentRevision;
    writableDocument().updatedAt = m_context.nowDate();
    emit documentChanged();
}

const VaultItem* KeloStudioItems::findItem(const VornUUID& id) const
{
    const std::optional<std::size_t> at = itemPosition(id);
    // The pointer leads into the current document and must not be kept across a change.
    return at ? &m_document->items[*at] : nullptr;
}

void KeloStudioItems::selectFirstFilteredItem()
{
    // An empty list clears the selection.
    setSelectedItemID(m_filteredItems.empty() ? std::nullopt : std::optional<VornUUID>(m_filteredItems.front().id));
}
