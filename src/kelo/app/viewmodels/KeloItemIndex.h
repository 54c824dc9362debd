#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelo/app/viewmodels/KeloSortMode.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/localization/VornNameOrder.h"
#include "vornkit/core/VornSecureBuffer.h"

// What the item list reads of every item on every keystroke, kept from one change of the document to the next:
// each item's folded search text and the whole document's order per sort mode. Entry i belongs to the
// document's item i.
class KeloItemIndex {
public:
    // Everything made anew for these items.
    void rebuild(const std::vector<VaultItem>& items);
    // After a change that touched only the item with this id (changed, added or removed): that item's values are
    // made anew, every other item keeps its own. An item changed where it lies moves within the orders; after an
    // item was added or removed they are made again when next asked for.
    void update(const std::vector<VaultItem>& items, const VornUUID& changed);
    // False when the entries cannot belong to these items (a document replaced without a rebuild).
    [[nodiscard]] bool covers(const std::vector<VaultItem>& items) const noexcept
    {
        return m_entries.size() == items.size();
    }

    [[nodiscard]] const std::string& searchText(std::size_t index) const { return m_entries[index].searchText; }
    // Where the first entry of this id is, if any: the entries lie closer together than the items they were made
    // for, so this is the quicker walk.
    [[nodiscard]] std::optional<std::size_t> find(const VornUUID& id) const noexcept;
    // Whether item `index` is out of the trash with a one-time code: the rows that show a live code, and so are
    // taller, known without reading the (much larger) item again.
    [[nodiscard]] bool showsCode(std::size_t index) const { return m_showsCode[index] != 0; }
    // Whether a row of this item shows a live code: out of the trash, with a one-time code that is not blank.
    [[nodiscard]] static bool showsLiveCode(const VaultItem& item);
    // Every item's index in `mode`'s order: the document's order stably sorted, as the list sorts, so a filtered
    // walk along it is already in order. `items` are the ones the entries were made for.
    [[nodiscard]] const std::vector<std::uint32_t>& order(const std::vector<VaultItem>& items, KeloSortMode mode);

    // One bit per entry: whether its search text holds every term of `foldedQuery` (as VaultItem::foldedTextMatches
    // tells). The answers to the last few queries are kept until the entries change: a key typed after a query
    // tests only that query's matches, and a key erased finds its query's answer kept.
    using Matches = std::vector<std::uint64_t>;
    [[nodiscard]] const Matches& matching(const std::string& foldedQuery);
    [[nodiscard]] static bool holds(const Matches& matches, std::size_t index) noexcept
    {
        return (matches[index / 64] >> (index % 64) & 1U) != 0;
    }
    // Search texts read by `matching` since the index was created (tests).
    [[nodiscard]] std::int64_t searchedTextCount() const noexcept { return m_searchedTextCount; }

    // Items whose search text was made since the index was created (tests).
    [[nodiscard]] std::int64_t foldedItemCount() const noexcept { return m_foldedItemCount; }

private:
    // The search text holds the item's searched fields, notes included: it is wiped when the entry goes.
    struct Entry {
        Entry(VornUUID id, std::string searchText, bool showsCode)
            : id(id), searchText(std::move(searchText)), showsCode(showsCode)
        {
        }
        Entry(const Entry&) = delete;
        Entry(Entry&&) noexcept = default;
        Entry& operator=(const Entry&) = delete;
        // The old text goes to `other` and is wiped with it.
        Entry& operator=(Entry&&) noexcept = default;
        ~Entry() { vornSecureWipe(searchText); }

        VornUUID id;
        std::string searchText;
        bool showsCode = false;
    };

    // A kept answer; its query is what the user typed, wiped when it goes.
    struct KeptMatches {
        KeptMatches(std::string query, Matches matches) : query(std::move(query)), matches(std::move(matches)) {}
        KeptMatches(const KeptMatches&) = delete;
        KeptMatches(KeptMatches&&) noexcept = default;
        KeptMatches& operator=(const KeptMatches&) = delete;
        KeptMatches& operator=(KeptMatches&&) noexcept = default;
        ~KeptMatches() { vornSecureWipe(query); }

        std::string query;
        Matches matches;
        std::size_t count = 0;
    };

    [[nodiscard]] Entry makeEntry(const VaultItem& item);
    void forgetMatches() noexcept;
    // update's quick way when the changed item kept its place and every other item is where it was; false
    // (nothing done) otherwise.
    [[nodiscard]] bool updateInPlace(const std::vector<VaultItem>& items, const VornUUID& changed);
    // Moves the item at `changedAt` to its place in each order made so far.
    void reorder(const std::vector<VaultItem>& items, std::uint32_t changedAt);
    void collectShowsCode();
    // The name order of the process's locale now (titles ordered again when it changed).
    void ensureNameOrder();
    // `mode`'s order of two items: the list's stable sort, ties broken by place in the document.
    [[nodiscard]] bool before(const std::vector<VaultItem>& items, KeloSortMode mode, std::uint32_t a,
                              std::uint32_t b) const;

    std::vector<Entry> m_entries;
    // The entries' showsCode side by side: a list's layout asks it of every row, in the list's order.
    std::vector<std::uint8_t> m_showsCode;
    std::optional<VornNameOrder> m_nameOrder;
    std::string m_nameOrderLocale;
    std::array<std::optional<std::vector<std::uint32_t>>, 3> m_orders;
    std::int64_t m_foldedItemCount = 0;
    // Newest last.
    std::vector<KeptMatches> m_keptMatches;
    std::int64_t m_searchedTextCount = 0;
};
