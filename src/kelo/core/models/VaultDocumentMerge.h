#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentChanges.h"
#include "vornkit/core/VornRandomSource.h"

// Carries a session's changes onto the vault file as another program left it, item by item, as a three-way merge
// against what the session last read or wrote: an item only one side changed takes that side's version; where
// both changed the same item, its favourite mark and its trash state are each taken from the side that changed
// them, and when both changed its content both versions are kept, the session's as a new item (once: a merge run
// again over a file that already holds that copy adds none). An item one side deleted for good and the other
// changed is kept as changed when what it holds changed; a change of only its favourite mark or trash state does
// not bring back an item deleted for good, which the deletion already decided. Nothing either side holds is
// dropped unless the other side deleted it without changing what it holds. Linear in the number of items.
namespace VaultDocumentMerge {

// What the merge carried over and where it kept both sides, for telling the user.
struct Report {
    // The session's changes carried onto the file, by kind; an item whose content, mark and trash state all
    // changed counts once in each. Items kept in both versions, and items kept as the session changed them though
    // the other program deleted them, are carried too and count in `carriedCount`.
    std::int64_t itemsAdded = 0;
    std::int64_t itemsEdited = 0;
    std::int64_t itemsDeleted = 0; // deleted for good (a trashed item removed, the trash emptied)
    std::int64_t itemsTrashed = 0;
    std::int64_t itemsRestored = 0;
    std::int64_t favoritesChanged = 0;
    std::int64_t foldersAdded = 0;
    std::int64_t foldersRemoved = 0;
    // Items both sides changed, kept twice: the file's version under its own title and the session's as a new
    // item; the titles are the session's.
    std::vector<std::string> keptBothTitles;
    // Items the session deleted for good that the other program had changed: kept as the other program left
    // them.
    std::vector<std::string> keptChangedOnDiskTitles;
    // Items the other program deleted for good that the session had changed: kept as the session left them.
    std::vector<std::string> keptChangedHereTitles;

    [[nodiscard]] std::int64_t carriedCount() const noexcept
    {
        return itemsAdded + itemsEdited + itemsDeleted + itemsTrashed + itemsRestored + favoritesChanged +
               foldersAdded + foldersRemoved + static_cast<std::int64_t>(keptBothTitles.size()) +
               static_cast<std::int64_t>(keptChangedHereTitles.size());
    }
    [[nodiscard]] bool keptBoth() const noexcept
    {
        return !keptBothTitles.empty() || !keptChangedOnDiskTitles.empty() || !keptChangedHereTitles.empty();
    }
};

struct Result {
    // The file's document with the session's changes carried onto it; its name and dates are the file's.
    VaultDocument document;
    // What `document` changed against the file's: the changes still to be written, for a merge that must run
    // again when the file changes once more before they are.
    VaultDocumentChanges changes;
    Report report;
};

// `onDisk`: the document the file holds now, taken over (its items are moved into the result). `session`: the
// session's document; `changes`: what it changed since the base. A session's version kept beside the file's gets a fresh id from `random` and its title followed by
// `keptCopySuffix` (the caller's words, e.g. " (my version)").
[[nodiscard]] Result merge(VaultDocument onDisk, const VaultDocument& session,
                           const VaultDocumentChanges& changes, std::string_view keptCopySuffix,
                           VornRandomSource& random);

// Whether the two items hold the same content, leaving aside their favourite mark, their trash state and when
// they were last updated.
[[nodiscard]] bool sameContent(const VaultItem& a, const VaultItem& b);

} // namespace VaultDocumentMerge
