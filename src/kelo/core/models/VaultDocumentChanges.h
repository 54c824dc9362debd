#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornUUID.h"

// What a session changed in its document since the vault file was last read or written (the base): for each item
// it touched, the item as it was at the base (none when the session added it), and the folder list as it was at
// the base when the session changed it. Recorded lazily, before the first change of each item after the base, so
// an edit costs one lookup and at most one copy of one item. The base items (and the kept copies linked after a
// merge) hold secrets: they are wiped when cleared, replaced or destroyed. What the merge with a file changed
// elsewhere reads (VaultDocumentMerge).
class VaultDocumentChanges {
public:
    // One touched item: its id and, unless the session added it, the item as it was at the base.
    struct TouchedItem {
        VornUUID id;
        std::optional<VaultItem> base;
    };
    // A copy that a merge of these changes keeps in the file beside an item both sides changed: the session's
    // version of the touched item `item`, under the copy's own id, as that merge wrote it.
    struct KeptCopy {
        VornUUID item;
        VaultItem copy;
    };

    VaultDocumentChanges() = default;
    VaultDocumentChanges(const VaultDocumentChanges&) = default;
    VaultDocumentChanges(VaultDocumentChanges&& other) noexcept;
    VaultDocumentChanges& operator=(const VaultDocumentChanges& other);
    VaultDocumentChanges& operator=(VaultDocumentChanges&& other) noexcept;
    ~VaultDocumentChanges() { clear(); }

    // Records the item with this id as it is before its first change since the base; `before` null: it is not in
    // the document yet (an addition). A later call for an id already recorded keeps the first record.
    void recordItem(const VornUUID& id, const VaultItem* before);
    // Records the folder list as it is before its first change since the base; later calls keep the first.
    void recordFolders(const std::vector<std::string>& before);
    // Takes in what `earlier` recorded, which came before everything recorded here: where both touched an item
    // (or the folders), the earlier base is the older one and wins.
    void absorbEarlier(VaultDocumentChanges earlier);
    // Forgets everything, wiping the base items: the document as it is now becomes the base.
    void clear() noexcept;

    // ---- After a merge of these changes was written, for one that runs again before the session takes the file
    // in (VaultDocumentMerge::Ledger).
    // What that merge carried becomes the base: each touched item's base becomes its version in `carried`, the
    // session's document the merge carried onto the file (none where it lacks the item), and the folders' base,
    // when recorded, its folders.
    void rebaseOnto(const VaultDocument& carried);
    // These changes as they stand against the file a merge of an earlier record of them wrote: each item and the
    // folders `written` records (that merge's changes, rebased onto what it carried) take its base, and its kept
    // copies are linked. What only these record (touched since that merge took the document) keeps its base.
    void adoptBasesOf(const VaultDocumentChanges& written);
    // Links the copy a merge kept for the touched item `item`: a later merge of these changes puts the session's
    // latest version of the item there, while the file still holds the copy as written, rather than keep another.
    // A later link for the same item replaces the earlier.
    void linkKeptCopy(const VornUUID& item, VaultItem copy);
    // The copy linked to the item with this id, as written, or null.
    [[nodiscard]] const VaultItem* keptCopy(const VornUUID& item) const;
    [[nodiscard]] const std::vector<KeptCopy>& keptCopies() const noexcept { return m_keptCopies; }

    [[nodiscard]] bool isEmpty() const noexcept { return m_items.empty() && !m_baseFolders; }
    [[nodiscard]] bool holds(const VornUUID& id) const { return m_positions.contains(id); }
    // The item as it was at the base, or null when the session added it or never touched it.
    [[nodiscard]] const VaultItem* baseItem(const VornUUID& id) const;
    // Every touched item, in the order first touched.
    [[nodiscard]] const std::vector<TouchedItem>& items() const noexcept { return m_items; }
    // The folder list at the base, when the session changed the folders.
    [[nodiscard]] const std::optional<std::vector<std::string>>& baseFolders() const noexcept { return m_baseFolders; }
    // The titles of the touched items as `document` holds them (the base's title for one it no longer holds), in
    // the order first touched: what a change that could not be written names. An item added and deleted again
    // since the base changed nothing and is not named.
    [[nodiscard]] std::vector<std::string> touchedTitles(const VaultDocument& document) const;

private:
    std::vector<TouchedItem> m_items;
    std::unordered_map<VornUUID, std::size_t> m_positions;
    std::optional<std::vector<std::string>> m_baseFolders;
    std::vector<KeptCopy> m_keptCopies;
    std::unordered_map<VornUUID, std::size_t> m_keptCopyPlaces;
};
