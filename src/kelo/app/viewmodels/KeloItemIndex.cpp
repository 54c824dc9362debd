#include "kelo/app/viewmodels/KeloItemIndex.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include <QtCore/QLocale>

KeloItemIndex::Entry KeloItemIndex::makeEntry(const VaultItem& item)
{
    ++m_foldedItemCount;
    return Entry{item.id, item.foldedSearchText(), std::nullopt};
}

void KeloItemIndex::rebuild(const std::vector<VaultItem>& items)
{
    m_entries.clear();
    m_entries.reserve(items.size());
    for (const VaultItem& item : items) {
        m_entries.push_back(makeEntry(item));
    }
    m_orders = {};
}

void KeloItemIndex::update(const std::vector<VaultItem>& items, const VornUUID& changed)
{
    std::vector<Entry> previous = std::move(m_entries);
    std::vector<bool> taken(previous.size(), false);
    std::unordered_map<VornUUID, std::size_t> byID; // filled only when the items moved apart
    m_entries.clear();
    m_entries.reserve(items.size());
    std::size_t next = 0; // the previous entry expected for the next item
    const auto take = [&](std::size_t at) -> std::optional<Entry> {
        if (taken[at]) {
            return std::nullopt; // an id twice in the document
        }
        taken[at] = true;
        return std::move(previous[at]);
    };
    for (const VaultItem& item : items) {
        std::optional<Entry> kept;
        if (next < previous.size() && previous[next].id == changed) {
            ++next; // the changed item's old entry, never kept
        }
        if (item.id != changed) {
            if (next < previous.size() && previous[next].id == item.id) {
                kept = take(next++);
            } else {
                if (byID.empty()) {
                    for (std::size_t at = 0; at < previous.size(); ++at) {
                        byID.try_emplace(previous[at].id, at);
                    }
                }
                if (const auto found = byID.find(item.id); found != byID.end() && previous[found->second].id != changed) {
                    kept = take(found->second);
                    next = found->second + 1;
                }
            }
        }
        m_entries.push_back(kept ? std::move(*kept) : makeEntry(item));
    }
    m_orders = {};
}

void KeloItemIndex::ensureTitleKeys(const std::vector<VaultItem>& items)
{
    // The list orders titles as a collator of the system's locale made at that moment would.
    const QLocale locale;
    if (!m_collator || m_collator->locale() != locale) {
        m_collator = std::make_unique<QCollator>(locale);
        m_collator->setCaseSensitivity(Qt::CaseInsensitive);
        for (Entry& entry : m_entries) {
            entry.titleKey.reset();
        }
        m_orders[static_cast<std::size_t>(KeloSortMode::titleAscending)].reset();
        m_orders[static_cast<std::size_t>(KeloSortMode::category)].reset();
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i].titleKey) {
            m_entries[i].titleKey = m_collator->sortKey(QString::fromStdString(items[i].title));
        }
    }
}

const std::vector<std::uint32_t>& KeloItemIndex::order(const std::vector<VaultItem>& items, KeloSortMode mode)
{
    if (mode != KeloSortMode::updatedNewest) {
        ensureTitleKeys(items);
    }
    std::optional<std::vector<std::uint32_t>>& cached = m_orders[static_cast<std::size_t>(mode)];
    if (cached) {
        return *cached;
    }
    std::vector<std::uint32_t> indices(items.size());
    std::iota(indices.begin(), indices.end(), 0u);
    const auto titleBefore = [this](std::uint32_t a, std::uint32_t b) {
        return m_entries[a].titleKey->compare(*m_entries[b].titleKey) < 0;
    };
    switch (mode) {
    case KeloSortMode::updatedNewest:
        std::stable_sort(indices.begin(), indices.end(), [&items](std::uint32_t a, std::uint32_t b) {
            if (items[a].isFavorite != items[b].isFavorite) {
                return items[a].isFavorite;
            }
            return items[a].updatedAt > items[b].updatedAt;
        });
        break;
    case KeloSortMode::titleAscending:
        std::stable_sort(indices.begin(), indices.end(), titleBefore);
        break;
    case KeloSortMode::category:
        std::stable_sort(indices.begin(), indices.end(), [&items, &titleBefore](std::uint32_t a, std::uint32_t b) {
            if (items[a].kind == items[b].kind) {
                return titleBefore(a, b);
            }
            return rawValue(items[a].kind) < rawValue(items[b].kind);
        });
        break;
    }
    cached = std::move(indices);
    return *cached;
}
