/*
 * Keeps the base state of what a session touches and carries it through merges. Two vectors hold
 * the touched items and the kept copies, and a map beside each gives an id's index in it; entries
 * are appended or replaced but not removed singly, so the indexes hold until clear() empties
 * everything. recordItem and recordFolders must run before the change they cover. Folder names are
 * plain strings, so they are wiped by hand before being dropped.
 */
#include "kelo/core/models/VaultDocumentChanges.h"

#include <utility>

#include "vornkit/core/VornSecureBuffer.h"

namespace {

void wipeFolders(std::vector<std::string>& folders) noexcept
{
    for (std::string& folder : folders) {
        vornSecureWipe(folder);
    }
}

} // namespace

VaultDocumentChanges::VaultDocumentChanges(VaultDocumentChanges&& other) noexcept
    : m_items(std::move(other.m_items))
    , m_positions(std::move(other.m_positions))
    , m_baseFolders(std::move(other.m_baseFolders))
    , m_keptCopies(std::move(other.m_keptCopies))
    , m_keptCopyPlaces(std::move(other.m_keptCopyPlaces))
{
    // A moved-from optional stays engaged, so without this `other` would still seem to have
    // recorded folders and isEmpty() would be false.
    other.clear();
}

VaultDocumentChanges& VaultDocumentChanges::operator=(const VaultDocumentChanges& other)
{
    // clear() wipes the old folder names, which plain assignment would overwrite or free unwiped;
    // the self check keeps it from emptying the source.
    if (this != &other) {
        clear();
        m_items = other.m_items;
        m_positions = other.m_positions;
        m_baseFolders = other.m_baseFolders;
        m_keptCopies = other.m_keptCopies;
        m_keptCopyPlaces = other.m_keptCopyPlaces;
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
        m_keptCopies = std::move(other.m_keptCopies);
        m_keptCopyPlaces = std::move(other.m_keptCopyPlaces);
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
    // isEmpty() ignores kept copies, so they are checked apart; a record holding only links would
    // otherwise be lost.
    if (earlier.isEmpty() && earlier.m_keptCopies.empty()) {
        return;
    }
    // The earlier records come first; a later record of an item the earlier ones hold is dropped (and wiped).
    for (TouchedItem& later : m_items) {
        // With A, B recorded earlier and B, C here, the result is A, B, C: C gets index 2 and B
        // keeps the earlier base.
        if (!earlier.m_positions.contains(later.id)) {
            earlier.m_positions.emplace(later.id, earlier.m_items.size());
            earlier.m_items.push_back(std::move(later));
        }
    }
    if (!earlier.m_baseFolders) {
        earlier.m_baseFolders = std::move(m_baseFolders);
    }
    // A later link is the newer copy.
    for (KeptCopy& later : m_keptCopies) {
        earlier.linkKeptCopy(later.item, std::move(later.copy));
    }
    *this = std::move(earlier);
}

void VaultDocumentChanges::clear() noexcept
{
    // Destroying each base item and kept copy wipes it.
    m_items.clear();
    m_positions.clear();
    m_keptCopies.clear();
    m_keptCopyPlaces.clear();
    if (m_baseFolders) {
        wipeFolders(*m_baseFolders);
        m_baseFolders.reset();
    }
}

void VaultDocumentChanges::rebaseOnto(const VaultDocument& carried)
{
    std::unordered_map<VornUUID, const VaultItem*> versions;
    versions.reserve(m_items.size());
    for (const VaultItem& item : carried.items) {
        if (m_positions.contains(item.id)) {
            // If an id occurs twice in `carried`, try_emplace keeps the first item.
            versions.try_emplace(item.id, &item);
        }
    }
    for (TouchedItem& touched : m_items) {
        const auto version = versions.find(touched.id);
        // Reset first: the old base is destroyed, and so wiped, before the new one takes its place.
        touched.base.reset();
        if (version != versions.end()) {
            touched.base.emplace(*version->second);
        }
    }
    // An unrecorded list stays unrecorded, since filling it in would mark the folders as changed.
    if (m_baseFolders) {
        wipeFolders(*m_baseFolders);
        m_baseFolders = carried.folders;
    }
}

void VaultDocumentChanges::adoptBasesOf(const VaultDocumentChanges& written)
{
    for (TouchedItem& touched : m_items) {
        const auto at = written.m_positions.find(touched.id);
        if (at == written.m_positions.end()) {
            continue;
        }
        // `written` must be another object than this one, as the base is emptied before its
        // counterpart is read. An empty counterpart leaves it empty.
        touched.base.reset();
        touched.base = written.m_items[at->second].base;
    }
    if (m_baseFolders && written.m_baseFolders) {
        wipeFolders(*m_baseFolders);
        m_baseFolders = written.m_baseFolders;
    }
    for (const KeptCopy& kept : written.m_keptCopies) {
        linkKeptCopy(kept.item, kept.copy);
    }
}

void VaultDocumentChanges::linkKeptCopy(const VornUUID& item, VaultItem copy)
{
    // The size offered is the index a new copy will get; for an item already linked, at->second is
    // its existing index.
    const auto [at, added] = m_keptCopyPlaces.try_emplace(item, m_keptCopies.size());
    if (added) {
        m_keptCopies.push_back(KeptCopy{item, std::move(copy)});
    } else {
        m_keptCopies[at->second].copy = std::move(copy);
    }
}

const VaultItem* VaultDocumentChanges::keptCopy(const VornUUID& item) const
{
    const auto at = m_keptCopyPlaces.find(item);
    // The pointer leads into m_keptCopies and stops being valid once a new link makes the vector
    // grow or clear() runs.
    return at == m_keptCopyPlaces.end() ? nullptr : &m_keptCopies[at->second].copy;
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
    // One slot per touched item, filled in document order and read in touch order. With A renamed,
    // B deleted and C added then deleted, the result is A's new title and B's base title.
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
