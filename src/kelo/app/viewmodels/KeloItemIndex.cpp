#include "kelo/app/viewmodels/KeloItemIndex.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <numeric>
#include <unordered_map>

#include <unicode/uloc.h>

KeloItemIndex::Entry KeloItemIndex::makeEntry(const VaultItem& item)
{
    ++m_foldedItemCount;
    return Entry{item.id, item.foldedSearchText(), showsLiveCode(item)};
}

bool KeloItemIndex::showsLiveCode(const VaultItem& item)
{
    if (item.isTrashed() || item.totpURI.empty()) {
        return false;
    }
    // Asked of every row on each relayout of a list the index does not cover; a code that starts with a visible
    // character is not blank, and only the rare rest needs the full (allocating) check.
    const auto first = static_cast<unsigned char>(item.totpURI.front());
    return (first > ' ' && first < 0x7F) || item.hasTOTP();
}

namespace {

constexpr std::size_t keptMatchesLimit = 16;

// Whether every text matching `query` also matches `wider`: each term of `wider` lies within a term of `query`.
bool narrows(std::string_view query, std::string_view wider)
{
    return VaultItem::everyFoldedTerm(wider, [query](std::string_view term) {
        // Some term of `query` holds `term`: not every term of it lacks it.
        return !VaultItem::everyFoldedTerm(
            query, [term](std::string_view narrower) { return narrower.find(term) == std::string_view::npos; });
    });
}

} // namespace

void KeloItemIndex::forgetMatches() noexcept
{
    m_keptMatches.clear();
}

const KeloItemIndex::Matches& KeloItemIndex::matching(const std::string& foldedQuery)
{
    const auto kept = std::find_if(m_keptMatches.begin(), m_keptMatches.end(),
                                   [&](const KeptMatches& entry) { return entry.query == foldedQuery; });
    if (kept != m_keptMatches.end()) {
        // The newest goes last, so the oldest is the first to go.
        std::rotate(kept, kept + 1, m_keptMatches.end());
        return m_keptMatches.back().matches;
    }
    // The kept answer with the fewest matches among those this query narrows, if any.
    const KeptMatches* base = nullptr;
    for (const KeptMatches& entry : m_keptMatches) {
        if ((base == nullptr || entry.count < base->count) && narrows(foldedQuery, entry.query)) {
            base = &entry;
        }
    }
    Matches matches((m_entries.size() + 63) / 64, 0);
    std::size_t count = 0;
    const auto test = [&](std::size_t index) {
        ++m_searchedTextCount;
        if (VaultItem::foldedTextMatches(m_entries[index].searchText, foldedQuery)) {
            matches[index / 64] |= std::uint64_t{1} << (index % 64);
            ++count;
        }
    };
    if (base != nullptr) {
        for (std::size_t word = 0; word < base->matches.size(); ++word) {
            for (std::uint64_t bits = base->matches[word]; bits != 0; bits &= bits - 1) {
                test(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            }
        }
    } else {
        for (std::size_t index = 0; index < m_entries.size(); ++index) {
            test(index);
        }
    }
    if (m_keptMatches.size() >= keptMatchesLimit) {
        m_keptMatches.erase(m_keptMatches.begin());
    }
    KeptMatches& added = m_keptMatches.emplace_back(foldedQuery, std::move(matches));
    added.count = count;
    return added.matches;
}

void KeloItemIndex::rebuild(const std::vector<VaultItem>& items)
{
    forgetMatches();
    // Made in storage of its own size: the empty index of a lock must not keep the storage of the vault before.
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (const VaultItem& item : items) {
        entries.push_back(makeEntry(item));
    }
    m_entries = std::move(entries);
    collectShowsCode();
    m_orders = {};
}

std::optional<std::size_t> KeloItemIndex::find(const VornUUID& id) const noexcept
{
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&id](const Entry& entry) { return entry.id == id; });
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - m_entries.begin());
}

void KeloItemIndex::collectShowsCode()
{
    std::vector<std::uint8_t> showsCode(m_entries.size());
    std::transform(m_entries.begin(), m_entries.end(), showsCode.begin(),
                   [](const Entry& entry) { return static_cast<std::uint8_t>(entry.showsCode); });
    m_showsCode = std::move(showsCode);
}

void KeloItemIndex::update(const std::vector<VaultItem>& items, const VornUUID& changed)
{
    forgetMatches();
    if (updateInPlace(items, changed)) {
        return;
    }
    std::vector<Entry> previous = std::move(m_entries);
    std::vector<bool> taken(previous.size(), false);
    std::unordered_map<VornUUID, std::size_t> byID; // filled only when the items moved apart
    m_entries.clear();
    m_entries.reserve(items.size());
    std::size_t next = 0; // the previous entry expected for the next item
    bool inPlace = items.size() == previous.size();
    std::optional<std::uint32_t> changedAt;
    const auto take = [&](std::size_t at) -> std::optional<Entry> {
        if (taken[at]) {
            return std::nullopt; // an id twice in the document
        }
        taken[at] = true;
        return std::move(previous[at]);
    };
    for (const VaultItem& item : items) {
        std::optional<Entry> kept;
        const std::size_t here = m_entries.size();
        if (next < previous.size() && previous[next].id == changed) {
            inPlace = inPlace && next == here && item.id == changed;
            ++next; // the changed item's old entry, never kept
        }
        if (item.id == changed) {
            // An id twice in the document: more than one item changed, so more than one would move.
            inPlace = inPlace && !changedAt;
            changedAt = static_cast<std::uint32_t>(here);
        } else if (next < previous.size() && previous[next].id == item.id) {
            inPlace = inPlace && next == here;
            kept = take(next++);
        } else {
            inPlace = false;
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
        m_entries.push_back(kept ? std::move(*kept) : makeEntry(item));
    }
    collectShowsCode();
    if (!inPlace || !changedAt) {
        m_orders = {};
        return;
    }
    reorder(items, *changedAt);
}

bool KeloItemIndex::updateInPlace(const std::vector<VaultItem>& items, const VornUUID& changed)
{
    // The common edit: the item changed where it lies and no other moved, so only its entry is made again.
    if (items.size() != m_entries.size()) {
        return false;
    }
    const std::optional<std::size_t> found = find(changed);
    if (!found) {
        return false;
    }
    const std::size_t at = *found;
    if (!(items[at].id == changed) ||
        std::find_if(m_entries.begin() + static_cast<std::ptrdiff_t>(at) + 1, m_entries.end(),
                     [&](const Entry& entry) { return entry.id == changed; }) != m_entries.end()) {
        return false;
    }
    m_entries[at] = makeEntry(items[at]);
    m_showsCode[at] = static_cast<std::uint8_t>(m_entries[at].showsCode);
    reorder(items, static_cast<std::uint32_t>(at));
    return true;
}

void KeloItemIndex::reorder(const std::vector<VaultItem>& items, std::uint32_t changedAt)
{
    // Only the changed item moves: out of each order, and back in where the list's sort would put it.
    for (std::size_t mode = 0; mode < m_orders.size(); ++mode) {
        std::optional<std::vector<std::uint32_t>>& order = m_orders[mode];
        if (!order) {
            continue;
        }
        std::erase(*order, changedAt);
        const auto sortMode = static_cast<KeloSortMode>(mode);
        const auto at = std::lower_bound(order->begin(), order->end(), changedAt,
                                         [&](std::uint32_t a, std::uint32_t b) { return before(items, sortMode, a, b); });
        order->insert(at, changedAt);
    }
}

void KeloItemIndex::ensureNameOrder()
{
    // Titles are ordered as a reader in the process's locale now would; a change of locale orders them again.
    const std::string_view locale = uloc_getDefault();
    if (!m_nameOrder || m_nameOrderLocale != locale) {
        m_nameOrder.emplace();
        m_nameOrderLocale = locale;
        m_orders[static_cast<std::size_t>(KeloSortMode::titleAscending)].reset();
        m_orders[static_cast<std::size_t>(KeloSortMode::category)].reset();
    }
}

bool KeloItemIndex::before(const std::vector<VaultItem>& items, KeloSortMode mode, std::uint32_t a,
                           std::uint32_t b) const
{
    const VaultItem& first = items[a];
    const VaultItem& second = items[b];
    int order = 0;
    switch (mode) {
    case KeloSortMode::updatedNewest:
        if (first.isFavorite != second.isFavorite) {
            return first.isFavorite;
        }
        order = first.updatedAt > second.updatedAt ? -1 : (second.updatedAt > first.updatedAt ? 1 : 0);
        break;
    case KeloSortMode::category:
        if (first.kind != second.kind) {
            return rawValue(first.kind) < rawValue(second.kind);
        }
        [[fallthrough]];
    case KeloSortMode::titleAscending:
        if (m_nameOrder->before(first.title, second.title)) {
            return true;
        }
        order = m_nameOrder->before(second.title, first.title) ? 1 : 0;
        break;
    }
    return order != 0 ? order < 0 : a < b;
}

const std::vector<std::uint32_t>& KeloItemIndex::order(const std::vector<VaultItem>& items, KeloSortMode mode)
{
    if (mode != KeloSortMode::updatedNewest) {
        ensureNameOrder();
    }
    std::optional<std::vector<std::uint32_t>>& cached = m_orders[static_cast<std::size_t>(mode)];
    if (!cached) {
        std::vector<std::uint32_t> indices(items.size());
        std::iota(indices.begin(), indices.end(), 0u);
        // Ties go by place in the document: the same order a stable sort of the document gives.
        std::sort(indices.begin(), indices.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return before(items, mode, a, b); });
        cached = std::move(indices);
    }
    return *cached;
}
