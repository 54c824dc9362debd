#include "kelo/app/viewmodels/KeloStudioItems.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornFileName.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace {

// Proposed for an attachment whose stored name leaves no file name of its own ("", "..", "/").
constexpr std::string_view fallbackAttachmentName = "attachment";

} // namespace

KeloStudioItems::KeloStudioItems(KeloStudioContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
    m_document = std::make_shared<VaultDocument>(makePlaceholderDocument());
    m_documentLoans = std::make_shared<std::atomic<int>>(0);
    m_itemIndex.rebuild(m_document->items);
}

// ---- Published setters.

void KeloStudioItems::setDocument(VaultDocument document, std::optional<KeloItemIndex> index)
{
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
    ++m_documentRevision;
    // The derived lists may point into the old document until they are made again.
    m_replacedDocuments.push_back(std::move(m_document));
    m_document = std::make_shared<VaultDocument>(std::move(document));
    m_documentLoans = std::make_shared<std::atomic<int>>(0);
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
    VaultDocumentChanges pending = m_changesSinceLend;
    for (auto saving = m_changesSaving.rbegin(); saving != m_changesSaving.rend(); ++saving) {
        pending.absorbEarlier(saving->changes);
    }
    return pending;
}

bool KeloStudioItems::hasPendingChanges() const noexcept
{
    return !m_changesSinceLend.isEmpty() || !m_changesSaving.empty();
}

std::uint64_t KeloStudioItems::markPendingChangesSaving()
{
    const std::uint64_t ticket = m_nextSaveTicket++;
    if (!m_changesSinceLend.isEmpty()) {
        m_changesSaving.push_back(ChangesSaving{ticket, std::move(m_changesSinceLend)});
        m_changesSinceLend.clear();
    }
    return ticket;
}

void KeloStudioItems::pendingChangesSaved(std::uint64_t ticket)
{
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
    if (!changes.baseFolders()) {
        foldersBefore = m_document->folders;
    }
    std::optional<std::vector<VaultItem>> itemsBefore;
    if (onlyItem) {
        if (!changes.holds(*onlyItem)) {
            changes.recordItem(*onlyItem, findItem(*onlyItem));
        }
    } else {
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
        before.try_emplace(item.id, &item, false);
    }
    for (const VaultItem& item : m_document->items) {
        const auto found = before.find(item.id);
        if (found == before.end()) {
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
        if (was == &item && !left) {
            changes.recordItem(item.id, was);
        }
    }
}

std::shared_ptr<const VaultDocument> KeloStudioItems::sharedDocument() const
{
    m_documentLoans->fetch_add(1, std::memory_order_relaxed);
    // The worker's reads come before its release of the loan; writableDocument's acquiring read follows it.
    return std::shared_ptr<const VaultDocument>(
        m_document.get(), [document = m_document, loans = m_documentLoans](const VaultDocument*) mutable {
            document.reset();
            loans->fetch_sub(1, std::memory_order_release);
        });
}

VaultDocument& KeloStudioItems::writableDocument()
{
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
    const VaultItem* storage = before.data();
    const std::size_t count = before.size();
    std::optional<std::size_t> place;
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
    const bool trashed = stored->isTrashed();
    const SecretEnvironment environment = stored->environment;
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
    ++m_documentRevision;
    writableDocument().updatedAt = m_context.nowDate();
    emit documentChanged();
}

const VaultItem* KeloStudioItems::findItem(const VornUUID& id) const
{
    const std::optional<std::size_t> at = itemPosition(id);
    return at ? &m_document->items[*at] : nullptr;
}

void KeloStudioItems::selectFirstFilteredItem()
{
    setSelectedItemID(m_filteredItems.empty() ? std::nullopt : std::optional<VornUUID>(m_filteredItems.front().id));
}

// ---- Items.


void KeloStudioItems::upsertItem(const VaultItem& item)
{
    m_context.touchActivity();
    VaultItem copy = item;
    const VaultItem::Date stamp = m_context.nowDate();
    copy.updatedAt = stamp;
    bool added = false;

    changeDocument(
        [&](VaultDocument& document) {
            auto stored = std::find_if(document.items.begin(), document.items.end(),
                                       [&](const VaultItem& candidate) { return candidate.id == copy.id; });
            if (stored != document.items.end()) {
                // Canonically equal passwords are one password, as the item's own equality has it.
                if (stored->password.empty() || VornUnicodeText::canonicallyEqual(stored->password, copy.password)) {
                    copy.passwordHistory = stored->passwordHistory;
                    copy.passwordChangedAt = stored->passwordChangedAt;
                } else {
                    std::vector<PasswordHistoryEntry> history = stored->passwordHistory;
                    PasswordHistoryEntry entry;
                    entry.id = VornUUID::random(*m_context.random());
                    entry.value = stored->password;
                    entry.changedAt = stamp;
                    history.insert(history.begin(), std::move(entry));
                    if (history.size() > VaultItem::maxPasswordHistory) {
                        history.resize(VaultItem::maxPasswordHistory);
                    }
                    copy.passwordHistory = std::move(history);
                    copy.passwordChangedAt = stamp;
                }
                *stored = copy;
            } else {
                document.items.insert(document.items.begin(), copy);
                added = true;
            }
        },
        copy.id);
    // A new item made on an item page is shown there, not kept out of sight by the search that was typed before.
    // A tool page that makes one (a generated key) stays where it is.
    if (added && !m_destination.isToolPage()) {
        revealItem(copy.id);
    } else {
        setSelectedItemID(copy.id);
    }
    emit itemStored(copy);
    emit saveRequested(false);
}

void KeloStudioItems::duplicateItem(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    VaultItem copy = item;
    copy.id = VornUUID::random(*m_context.random());
    copy.title = item.title + " (Copy)";
    copy.deletedAt.reset();
    copy.createdAt = m_context.nowDate();
    copy.updatedAt = copy.createdAt;
    upsertItem(copy);
    m_context.showToast(m_context.t("Duplicated '" + item.title + "'", "'" + item.title + "' çoğaltıldı"), false);
}

void KeloStudioItems::toggleFavorite(const VaultItem& item)
{
    const VaultItem* stored = findItem(item.id);
    if (stored == nullptr || stored->isTrashed()) {
        return;
    }
    VaultItem flipped = *stored;
    flipped.isFavorite = !flipped.isFavorite;
    upsertItem(flipped);
}

void KeloStudioItems::moveToTrash(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    m_context.touchActivity();
    if (findItem(item.id) == nullptr) {
        return;
    }
    changeStoredItem(item.id, [&](VaultItem& stored) { stored.deletedAt = m_context.nowDate(); });
    if (m_selectedItemID == item.id) {
        selectFirstFilteredItem();
    }
    emit saveRequested(false);
    m_context.showToast(m_context.t("Moved '" + item.title + "' to Trash (auto-purges in 30 days)",
                                    "'" + item.title + "' Çöp Kutusu'na taşındı (30 gün sonra silinir)"),
                        false);
}

void KeloStudioItems::restoreFromTrash(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    m_context.touchActivity();
    if (findItem(item.id) == nullptr) {
        return;
    }
    changeStoredItem(item.id, [](VaultItem& stored) { stored.deletedAt.reset(); });
    if (m_destination == KeloSidebarDestination::trash()) {
        selectFirstFilteredItem();
    } else {
        setSelectedItemID(item.id);
    }
    emit saveRequested(false);
    m_context.showToast(
        m_context.t("Restored '" + item.title + "' from Trash", "'" + item.title + "' Çöp Kutusu'ndan geri yüklendi"),
        false);
}

void KeloStudioItems::permanentlyDeleteItem(const VaultItem& given)
{
    // A copy: the caller may hand in an item of the document this replaces.
    const VaultItem item = given;
    m_context.touchActivity();
    changeDocument(
        [&](VaultDocument& document) {
            std::erase_if(document.items, [&](const VaultItem& candidate) { return candidate.id == item.id; });
        },
        item.id);
    if (m_selectedItemID == item.id) {
        selectFirstFilteredItem();
    }
    emit saveRequested(true);
    m_context.showToast(
        m_context.t("Permanently deleted '" + item.title + "'", "'" + item.title + "' kalıcı olarak silindi"), false);
}

void KeloStudioItems::deleteItem(const VaultItem& item)
{
    if (item.isTrashed()) {
        permanentlyDeleteItem(item);
    } else {
        moveToTrash(item);
    }
}

void KeloStudioItems::emptyTrash()
{
    m_context.touchActivity();
    const std::int64_t removed = m_trashedCount;
    if (removed < 1) {
        return;
    }
    changeDocument(
        [&](VaultDocument& document) {
            std::erase_if(document.items, [](const VaultItem& candidate) { return candidate.isTrashed(); });
        },
        std::nullopt);
    if (m_destination == KeloSidebarDestination::trash()) {
        setSelectedItemID(std::nullopt);
    }
    emit saveRequested(true);
    const std::string count = std::to_string(removed);
    m_context.showToast(
        m_context.t("Emptied Trash (" + count + " items removed)", "Çöp Kutusu boşaltıldı (" + count + " öğe silindi)"),
        false);
}

// ---- Attachments.

void KeloStudioItems::presentAddAttachmentPanel(const VornUUID& itemID)
{
    if (!m_context.ports().fileDialogs) {
        return;
    }
    VornFileDialogs::OpenRequest request;
    request.title =
        m_context.t("Attach File to Encrypted Vault (Max 10 MB)", "Şifreli Kasaya Dosya Ekle (Maks. 10 MB)");
    const std::optional<Path> chosen = m_context.ports().fileDialogs->chooseFile(request);
    if (chosen) {
        addAttachment(*chosen, itemID);
    }
}

void KeloStudioItems::addAttachment(const Path& file, const VornUUID& itemID)
{
    if (!m_sessionOpen || findItem(itemID) == nullptr) {
        return;
    }
    m_context.touchActivity();
    VaultAttachment attachment;
    try {
        attachment = VaultAttachment::make(file, *m_context.clock(), *m_context.random());
    } catch (...) {
        m_context.showToast(m_context.describe(std::current_exception()), true);
        return;
    }
    const std::string name = attachment.filename;
    const std::string size = VornByteFormatter::format(attachment.sizeBytes);
    changeStoredItem(itemID, [&](VaultItem& stored) { stored.attachments.push_back(std::move(attachment)); });
    emit saveRequested(false);
    m_context.showToast(m_context.t("Encrypted & attached '" + name + "' (" + size + ")",
                                    "'" + name + "' şifrelenerek eklendi (" + size + ")"),
                        false);
}

void KeloStudioItems::removeAttachment(const VornUUID& attachmentID, const VornUUID& itemID)
{
    if (!m_sessionOpen || findItem(itemID) == nullptr) {
        return;
    }
    m_context.touchActivity();
    changeStoredItem(itemID, [&](VaultItem& stored) {
        std::erase_if(stored.attachments,
                      [&](const VaultAttachment& attachment) { return attachment.id == attachmentID; });
    });
    emit saveRequested(true);
    m_context.showToast(m_context.t("Removed attachment", "Ek dosya kaldırıldı"), false);
}

void KeloStudioItems::exportAttachment(const VaultAttachment& attachment)
{
    m_context.touchActivity();
    if (!m_context.ports().fileDialogs) {
        return;
    }
    VornFileDialogs::SaveRequest request;
    request.title = m_context.t("Export Encrypted Attachment", "Şifreli Ek Dosyayı Kaydet");
    // The stored name came with the vault, from whoever made it: it proposes a file name in the user's home folder,
    // never a folder of its own.
    request.proposedName = VornFileName::plain(attachment.filename, fallbackAttachmentName);
    request.folder = m_context.ports().homeDirectory;
    const std::optional<Path> target = m_context.ports().fileDialogs->chooseSaveLocation(request);
    if (!target || target->empty()) {
        return;
    }
    try {
        VaultStore::atomicWritePrivate(attachment.data, *target, VornPrivateFile::FolderOwner::user);
    } catch (...) {
        m_context.showToast(m_context.describe(std::current_exception()), true);
        return;
    }
    // The toast names the file as written, which the user may have renamed in the panel.
    const std::string written = VornVisibleText::line(target->filename().string());
    m_context.showToast(m_context.t("Saved '" + written + "' with 0600 permissions",
                                    "'" + written + "' 0600 izinleriyle kaydedildi"),
                        false);
}
