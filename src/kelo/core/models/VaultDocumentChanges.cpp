#include "kelo/core/models/VaultDocumentChanges.h"

#include <utility>

#include "vornkit/core/VornSecureBuffer.h"

VaultDocumentChanges::VaultDocumentChanges(VaultDocumentChanges&& other) noexcept
    : m_items(std::move(other.m_items))
    , m_positions(std::move(other.m_positions))
    , m_baseFolders(std::move(other.m_baseFolders))
{
    other.clear();
}

VaultDocumentChanges& VaultDocumentChanges::operator=(const VaultDocumentChanges& other)
{
    if (this != &other) {
        clear();
        m_items = other.m_items;
        m_positions = other.m_positions;
        m_baseFolders = other.m_baseFolders;
    }
    return *this;
}

VaultDocumentChanges& VaultDocumentChanges::operator=(VaultDocumentChanges&& other) noexcept
{
    if (this != &other) {
        clear();
        m_items = std::move(other.m_items);
        m_positions = std::move(other.m_positions);
        m_baseFolders = std::move(other.m_baseFolders);
        other.clear();
    }
    return *this;
}

void VaultDocumentChanges::recordItem(const VornUUID& id, const VaultItem* before)
{
    if (m_positions.contains(id)) {
        return;
    }
    m_positions.emplace(id, m_items.size());
    m_items.push_back(TouchedItem{id, before ? std::optional<VaultItem>(*before) : std::nullopt});
}

void VaultDocumentChanges::recordFolders(const std::vector<std::string>& before)
{
    if (!m_baseFolders) {
        m_baseFolders = before;
    }
}

void VaultDocumentChanges::absorbEarlier(VaultDocumentChanges earlier)
{
    if (earlier.isEmpty()) {
        return;
    }
    // The earlier records come first; a later record of an item the earlier ones hold is dropped (and wiped).
    for (TouchedItem& later : m_items) {
        if (!earlier.m_positions.contains(later.id)) {
            earlier.m_positions.emplace(later.id, earlier.m_items.size());
            earlier.m_items.push_back(std::move(later));
        }
    }
    if (!earlier.m_baseFolders) {
        earlier.m_baseFolders = std::move(m_baseFolders);
    }
    *this = std::move(earlier);
}

void VaultDocumentChanges::clear() noexcept
{
    // Destroying each base item wipes it.
    m_items.clear();
    m_positions.clear();
    if (m_baseFolders) {
        for (std::string& folder : *m_baseFolders) {
            vornSecureWipe(folder);
        }
        m_baseFolders.reset();
    }
}

const VaultItem* VaultDocumentChanges::baseItem(const VornUUID& id) const
{
    const auto found = m_positions.find(id);
    if (found == m_positions.end()) {
        return nullptr;
    }
    const std::optional<VaultItem>& base = m_items[found->second].base;
    return base ? &*base : nullptr;
}

std::vector<std::string> VaultDocumentChanges::touchedTitles(const VaultDocument& document) const
{
    std::vector<const std::string*> held(m_items.size(), nullptr);
    for (const VaultItem& item : document.items) {
        const auto at = m_positions.find(item.id);
        if (at != m_positions.end() && held[at->second] == nullptr) {
            held[at->second] = &item.title;
        }
    }
    std::vector<std::string> titles;
    titles.reserve(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (held[i] != nullptr) {
            titles.push_back(*held[i]);
        } else if (m_items[i].base) {
            titles.push_back(m_items[i].base->title);
        }
    }
    return titles;
}
