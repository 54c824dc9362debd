#include "kelo/app/viewmodels/KeloStudioItems.h"

#include <algorithm>
#include <utility>

#include "vornkit/utilities/VornUnicodeText.h"

// ---- Derived lists.

void KeloStudioItems::recomputeAllCaches()
{
    recomputeDerivedLists(std::nullopt, false);
}

void KeloStudioItems::recomputeDerivedLists(const std::optional<VornUUID>& /*onlyItem*/, bool listsHold)
{
    const bool madeOpen = std::exchange(m_derivedListsOpen, m_sessionOpen);
    if (listsHold && m_sessionOpen && madeOpen && m_replacedDocuments.empty()) {
        // One item changed where it lies without joining or leaving any list: every list still points at the
        // same items and every count stands. The lists are announced all the same, as that item's content
        // changed; the counts, which did not, are not (each would lay the sidebar out again).
        emit envSecretItemsChanged();
        emit sshKeyItemsChanged();
        emit favoriteTOTPItemsChanged();
        recomputeFilteredItems();
        return;
    }
    if (!m_sessionOpen) {
        // Emptied before any signal: a listener of the first one must not reach into a replaced document.
        m_favoriteTOTPItems = {};
        m_envSecretItems = {};
        m_sshKeyItems = {};
        setFilteredItems({});
        publish(m_activeItemCount, std::int64_t{0}, &KeloStudioItems::activeItemCountChanged);
        publish(m_categoryCounts, std::map<VaultItemKind, std::int64_t>{}, &KeloStudioItems::categoryCountsChanged);
        publish(m_favoriteCount, std::int64_t{0}, &KeloStudioItems::favoriteCountChanged);
        publish(m_trashedCount, std::int64_t{0}, &KeloStudioItems::trashedCountChanged);
        publish(m_favoriteTOTPItems, KeloItemList{}, &KeloStudioItems::favoriteTOTPItemsChanged);
        publish(m_envSecretItems, KeloItemList{}, &KeloStudioItems::envSecretItemsChanged);
        publish(m_sshKeyItems, KeloItemList{}, &KeloStudioItems::sshKeyItemsChanged);
        m_replacedDocuments.clear();
        return;
    }

    std::int64_t active = 0;
    std::int64_t favorites = 0;
    std::int64_t trashed = 0;
    std::map<VaultItemKind, std::int64_t> perKind;
    KeloItemList sshKeys;
    KeloItemList envBundles;
    KeloItemList seededFavorites;
    KeloItemList firstSeeded;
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
            sshKeys.push_back(item);
        } else if (item.kind == VaultItemKind::envSecret) {
            envBundles.push_back(item);
        }
        if (!VornUnicodeText::isBlank(item.totpURI)) {
            if (item.isFavorite) {
                seededFavorites.push_back(item);
            }
            if (firstSeeded.size() < firstSeededLimit) {
                firstSeeded.push_back(item);
            }
        }
    }

    KeloItemList favoriteTOTP = seededFavorites.empty() ? std::move(firstSeeded) : std::move(seededFavorites);
    // The lists hold the items by address, not copies: they are pointed at the document as it is now before the
    // first signal, so no listener ever reaches a moved or replaced item through them. Each is then announced
    // like an assignment, as every change of the document may have changed its items.
    m_envSecretItems = envBundles;
    m_sshKeyItems = sshKeys;
    m_favoriteTOTPItems = favoriteTOTP;
    publish(m_activeItemCount, active, &KeloStudioItems::activeItemCountChanged);
    publish(m_categoryCounts, std::move(perKind), &KeloStudioItems::categoryCountsChanged);
    publish(m_favoriteCount, favorites, &KeloStudioItems::favoriteCountChanged);
    publish(m_trashedCount, trashed, &KeloStudioItems::trashedCountChanged);
    publish(m_envSecretItems, std::move(envBundles), &KeloStudioItems::envSecretItemsChanged);
    publish(m_sshKeyItems, std::move(sshKeys), &KeloStudioItems::sshKeyItemsChanged);
    publish(m_favoriteTOTPItems, std::move(favoriteTOTP), &KeloStudioItems::favoriteTOTPItemsChanged);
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
    // Folded once per keystroke; the index answers from each item's folded text kept since the document's last
    // change, and from the answers to the queries typed before.
    std::string query = VaultItem::foldedSearchQuery(m_searchQuery);
    const KeloItemIndex::Matches* matched = query.empty() ? nullptr : &m_itemIndex.matching(query);
    vornSecureWipe(query);
    const auto matches = [&](std::size_t index) {
        return matched == nullptr || KeloItemIndex::holds(*matched, index);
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
