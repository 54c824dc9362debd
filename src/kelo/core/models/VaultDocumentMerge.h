#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentChanges.h"
#include "vornkit/core/VornRandomSource.h"

// Carries a session's changes onto the vault file as another program left it, item by item, as a three-way merge
// against what the session last read or wrote: an item only one side changed takes that side's version; where
// both changed the same item, its favourite mark and its trash state are each taken from the side that changed
// them, and when both changed its content both versions are kept, the session's as a new item. An item one side
// deleted for good and the other changed is kept as changed when what it holds changed; a change of only its
// favourite mark or trash state does not bring back an item deleted for good, which the deletion already decided.
// Nothing either side holds is dropped unless the other side deleted it without changing what it holds. Linear in
// the number of items.
//
// A merge may run again over the same session's changes before the session takes the merged document in (the user
// edited while it ran, or locked): the Ledger takes the changes as they stand against what the earlier merges
// wrote, so what they carried is not carried twice, and the copy kept beside an item changed on both sides is the
// one copy of it, updated with the session's latest version.
namespace VaultDocumentMerge {

// What the merge carried over and where it kept both sides, for telling the user.
struct Report {
    // An item named to the user.
    struct Item {
        VornUUID id;
        std::string title;
        bool operator==(const Item&) const = default;
    };
    // The session's changes carried onto the file, by kind; an item whose content, mark and trash state all
    // changed counts once in each. Items kept in both versions, and items kept as the session changed them though
    // the other program deleted them, are carried too and are among `carriedItems`.
    std::int64_t itemsAdded = 0;
    std::int64_t itemsEdited = 0;
    std::int64_t itemsDeleted = 0; // deleted for good (a trashed item removed, the trash emptied)
    std::int64_t itemsTrashed = 0;
    std::int64_t itemsRestored = 0;
    std::int64_t favoritesChanged = 0;
    std::int64_t foldersAdded = 0;
    std::int64_t foldersRemoved = 0;
    // Every item whose change here was carried, once, whatever of it changed.
    std::vector<VornUUID> carriedItems;
    // Items both sides changed, kept twice: the file's version under its own title and the session's as a new
    // item; the titles are the session's.
    std::vector<Item> keptBothItems;
    // Items the session deleted for good that the other program had changed: kept as the other program left them.
    std::vector<Item> keptChangedOnDiskItems;
    // Items the other program deleted for good that the session had changed: kept as the session left them.
    std::vector<Item> keptChangedHereItems;

    // What the user is told was merged: items, each once, and folders added or removed.
    [[nodiscard]] std::int64_t carriedCount() const noexcept
    {
        return static_cast<std::int64_t>(carriedItems.size()) + foldersAdded + foldersRemoved;
    }
    [[nodiscard]] bool keptBoth() const noexcept
    {
        return !keptBothItems.empty() || !keptChangedOnDiskItems.empty() || !keptChangedHereItems.empty();
    }
    // Takes in what a later merge of the same session's changes carried (run again over what this one wrote): the
    // counts by kind add up, an item either carried is one item, and an item either named is named once, with the
    // later title.
    void absorbLater(const Report& later);
};

struct Result {
    // The file's document with the session's changes carried onto it; its name and dates are the file's.
    VaultDocument document;
    // What `document` changed against the file's: the changes still to be written, for a merge that must run
    // again when the file changes once more before they are.
    VaultDocumentChanges changes;
    Report report;
    // The copies this merge keeps beside items both sides changed, each with the item it is the session's version
    // of, as written: linked to the changes of a merge that runs again.
    std::vector<VaultDocumentChanges::KeptCopy> keptCopies;
};

// `onDisk`: the document the file holds now, taken over (its items are moved into the result). `session`: the
// session's document; `changes`: what it changed since the base. A session's version kept beside the file's gets
// its title followed by `keptCopySuffix` (the caller's words, e.g. " (my version)") and a fresh id from `random`;
// where `changes` link a copy to the item (VaultDocumentChanges::linkKeptCopy) and the file still holds it as
// written, that copy takes the session's version under its own id instead.
[[nodiscard]] Result merge(VaultDocument onDisk, const VaultDocument& session,
                           const VaultDocumentChanges& changes, std::string_view keptCopySuffix,
                           VornRandomSource& random);

// Whether the two items hold the same content, leaving aside their favourite mark, their trash state and when
// they were last updated.
[[nodiscard]] bool sameContent(const VaultItem& a, const VaultItem& b);

// What the merges of one session's changes wrote into its file since the session last took the file in; a new one
// for every document the session takes in. A merge, or a lock's write, that runs after them carries the session's
// changes as they stand against what they wrote: an item edited again is one edit of what was written, and the
// latest version of an item changed on both sides goes into the copy already kept. Any thread: the file's order
// runs the merges one at a time, each recording before the next rebases.
class Ledger {
public:
    // `changes` (the session's since it last took the file in) as they stand against what the merges recorded
    // here wrote; as given when none has.
    [[nodiscard]] VaultDocumentChanges rebase(VaultDocumentChanges changes) const;
    // A merge of `changes` (as rebase gave them) of the session's document `session` was written, with `result`.
    // Returns what every merge recorded here carried, this one's included.
    Report record(VaultDocumentChanges changes, const VaultDocument& session, const Result& result);
    // What the merges recorded here carried, then `later`, which is not recorded.
    [[nodiscard]] Report carriedWith(const Report& later) const;

private:
    mutable std::mutex m_mutex;
    // The last merge's changes, rebased onto the document it carried, with every copy kept so far linked.
    std::optional<VaultDocumentChanges> m_written;
    Report m_carried;
};

} // namespace VaultDocumentMerge
