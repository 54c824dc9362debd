#include "kelo/app/viewmodels/KeloStudioItems.h"

#include <algorithm>
#include <utility>

#include "vornkit/utilities/VornUnicodeText.h"

// ---- Derived lists.

void KeloStudioItems::recomputeAllCaches()
{
    recomputeDerivedLists(std::nullopt);
}

void KeloStudioItems::publishItems(std::vector<VaultItem>& field, const std::vector<const VaultItem*>& picked,
                                   const std::optional<VornUUID>& onlyItem, void (KeloStudioItems::*changed)())
{
    const bool sameMembers =
        onlyItem && field.size() == picked.size() &&
        std::equal(field.begin(), field.end(), picked.begin(),
                   [](const VaultItem& kept, const VaultItem* item) { return kept.id == item->id; });
    if (!sameMembers) {
        std::vector<VaultItem> copies;
        copies.reserve(picked.size());
        for (const VaultItem* item : picked) {
            copies.push_back(*item);
        }
        publish(field, std::move(copies), changed);
        return;
    }
    // Announced like an assignment of the whole list.
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i].id == *onlyItem) {
            field[i] = *picked[i];
        }
    }
    emit(this->*changed)();
}

void KeloStudioItems::recomputeDerivedLists(const std::optional<VornUUID>& onlyItem)
{
    if (!m_sessionOpen) {
        setFilteredItems({});
        publish(m_activeItemCount, std::int64_t{0}, &KeloStudioItems::activeItemCountChanged);
        publish(m_categoryCounts, std::map<VaultItemKind, std::int64_t>{}, &KeloStudioItems::categoryCountsChanged);
        publish(m_favoriteCount, std::int64_t{0}, &KeloStudioItems::favoriteCountChanged);
        publish(m_trashedCount, std::int64_t{0}, &KeloStudioItems::trashedCountChanged);
        publish(m_favoriteTOTPItems, std::vector<VaultItem>{}, &KeloStudioItems::favoriteTOTPItemsChanged);
        publish(m_envSecretItems, std::vector<VaultItem>{}, &KeloStudioItems::envSecretItemsChanged);
        publish(m_sshKeyItems, std::vector<VaultItem>{}, &KeloStudioItems::sshKeyItemsChanged);
        m_replacedDocuments.clear();
        return;
    }

    std::int64_t active = 0;
    std::int64_t favorites = 0;
    std::int64_t trashed = 0;
    std::map<VaultItemKind, std::int64_t> perKind;
    std::vector<const VaultItem*> sshKeys;
    std::vector<const VaultItem*> envBundles;
    std::vector<const VaultItem*> seededFavorites;
    std::vector<const VaultItem*> firstSeeded;
    constexpr std::size_t firstSeededLimit = 5;
    for (const VaultItem& item : m_document->items) {
        if (item.isTrashed()) {
            ++trashed;
            continue;
        }
        ++active;
        ++perKind[item.kind];
        if (item.isFavorite) {
            ++favorites;
        }
        if (item.kind == VaultItemKind::sshKey) {
            sshKeys.push_back(&item);
        } else if (item.kind == VaultItemKind::envSecret) {
            envBundles.push_back(&item);
        }
        if (!VornUnicodeText::isBlank(item.totpURI)) {
            if (item.isFavorite) {
                seededFavorites.push_back(&item);
            }
            if (firstSeeded.size() < firstSeededLimit) {
                firstSeeded.push_back(&item);
            }
        }
    }

    publish(m_activeItemCount, active, &KeloStudioItems::activeItemCountChanged);
    publish(m_categoryCounts, std::move(perKind), &KeloStudioItems::categoryCountsChanged);
    publish(m_favoriteCount, favorites, &KeloStudioItems::favoriteCountChanged);
    publish(m_trashedCount, trashed, &KeloStudioItems::trashedCountChanged);
    publishItems(m_envSecretItems, envBundles, onlyItem, &KeloStudioItems::envSecretItemsChanged);
    publishItems(m_sshKeyItems, sshKeys, onlyItem, &KeloStudioItems::sshKeyItemsChanged);
    publishItems(m_favoriteTOTPItems, seededFavorites.empty() ? firstSeeded : seededFavorites, onlyItem,
                 &KeloStudioItems::favoriteTOTPItemsChanged);
    recomputeFilteredItems();
    m_replacedDocuments.clear();
}

void KeloStudioItems::recomputeFilteredItems()
{
    if (!m_sessionOpen) {
        setFilteredItems({});
        return;
    }
    const std::vector<VaultItem>& items = m_document->items;
    if (!m_itemIndex.covers(items)) {
        m_itemIndex.rebuild(items);
    }
    // Folded once per keystroke; each item's folded text is kept from the document's last change.
    const std::string query = VaultItem::foldedSearchQuery(m_searchQuery);
    const auto matches = [&](std::size_t index) {
        return query.empty() || VaultItem::foldedTextMatches(m_itemIndex.searchText(index), query);
    };
    KeloItemList result;

    if (m_destination.kindOfPage() == KeloSidebarDestination::Case::trash) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].isTrashed() && matches(i)) {
                result.push_back(items[i]);
            }
        }
        result.stableSort([](const VaultItem& a, const VaultItem& b) {
            const auto distantPast = VaultItem::Date::min();
            return a.deletedAt.value_or(distantPast) > b.deletedAt.value_or(distantPast);
        });
        setFilteredItems(std::move(result));
        return;
    }

    // Walking the whole document in the sort order keeps the picked items in that order.
    for (const std::uint32_t i : m_itemIndex.order(items, m_sortMode)) {
        const VaultItem& item = items[i];
        if (item.isTrashed()) {
            continue;
        }
        switch (m_destination.kindOfPage()) {
        case KeloSidebarDestination::Case::category:
            if (item.kind != m_destination.categoryKind()) {
                continue;
            }
            break;
        case KeloSidebarDestination::Case::favorites:
            if (!item.isFavorite) {
                continue;
            }
            break;
        default:
            break;
        }
        if (m_environmentFilter && item.environment != *m_environmentFilter) {
            continue;
        }
        if (!matches(i)) {
            continue;
        }
        result.push_back(item);
    }
    setFilteredItems(std::move(result));
}

std::int64_t KeloStudioItems::count(VaultItemKind kind) const
{
    const auto found = m_categoryCounts.find(kind);
    return found == m_categoryCounts.end() ? 0 : found->second;
}
