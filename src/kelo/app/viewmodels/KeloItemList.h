/*
 * Keeps pointers to vault items that live elsewhere and lets callers walk them as if the list held
 * the items themselves. A builder appends addresses, may then sort them, and readers index,
 * iterate or take the pointers as a span. Copying a list copies only its pointers, so both copies
 * refer to the same items. An entry stays valid only while its item stays at the same address.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

#include "kelo/core/models/VaultItem.h"

// Items of the open document picked and ordered for a list, held by address rather than copied. The view model
// rebuilds its lists whenever the document changes, before anything can read them again.
class KeloItemList {
public:
    // Wraps the vector's iterator over pointers and follows one pointer more, so loops and
    // algorithms receive a const VaultItem& and never see the address.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = VaultItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const VaultItem*;
        using reference = const VaultItem&;

        const_iterator() = default;
        explicit const_iterator(std::vector<const VaultItem*>::const_iterator at) : m_at(at) {}
        reference operator*() const { return **m_at; }
        pointer operator->() const { return *m_at; }
        reference operator[](difference_type n) const { return *m_at[n]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        // `m_at++` yields the old position, which is wrapped and returned while this iterator has
        // already moved on.
        const_iterator operator++(int) { return const_iterator(m_at++); }
        const_iterator& operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_at--); }
        const_iterator& operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            m_at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
        // Compares places in the list, not items: an item pushed twice gives two iterators that
        // are unequal though both lead to it.
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    private:
        std::vector<const VaultItem*>::const_iterator m_at;
    };
    using iterator = const_iterator;
    using value_type = VaultItem;
    using size_type = std::size_t;

    KeloItemList() = default;

    void reserve(std::size_t count) { m_items.reserve(count); }
    // The item must outlive its stay in the list. A const reference also binds to a temporary,
    // whose address would dangle after the call.
    void push_back(const VaultItem& item) { m_items.push_back(&item); }
    template <typename Compare>
    void stableSort(Compare before)
    {
        // Only pointers move; the items keep their places. Items that `before` ranks equal keep
        // the order they were pushed in.
        std::stable_sort(m_items.begin(), m_items.end(),
                         [&before](const VaultItem* a, const VaultItem* b) { return before(*a, *b); });
    }

    [[nodiscard]] std::size_t size() const noexcept { return m_items.size(); }
    [[nodiscard]] bool empty() const noexcept { return m_items.empty(); }
    // No range check: `index` must be below size(), and front() and back() need a list that is not
    // empty.
    [[nodiscard]] const VaultItem& operator[](std::size_t index) const { return *m_items[index]; }
    [[nodiscard]] const VaultItem& front() const { return *m_items.front(); }
    [[nodiscard]] const VaultItem& back() const { return *m_items.back(); }
    // Views m_items itself, so a push_back or reserve that reallocates ends the span.
    [[nodiscard]] std::span<const VaultItem* const> addresses() const noexcept { return m_items; }
    [[nodiscard]] const_iterator begin() const { return const_iterator(m_items.begin()); }
    [[nodiscard]] const_iterator end() const { return const_iterator(m_items.end()); }

private:
    std::vector<const VaultItem*> m_items;
};
