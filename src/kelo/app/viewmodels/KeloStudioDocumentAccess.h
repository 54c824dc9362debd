#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornUUID.h"

// What the parts that open, save, import and audit the document may do with it besides the items' published
// operations: lend it to a worker, change it in place, stamp it, find an item where it lies, and open or close
// the session's view of it. The items own the document and implement this; the view model hands it, at
// construction, to the session, the vault files and the tools. Screens never get it. GUI thread only.
class KeloStudioDocumentAccess {
public:
    // The open document lent to a save or an audit that reads it on a worker: it stays unchanged until the last
    // copy of the returned pointer is gone, since a change made meanwhile works on a copy. Let go of it as soon as
    // the reads are over, so the next edit finds the document unshared.
    [[nodiscard]] virtual std::shared_ptr<const VaultDocument> sharedDocument() const = 0;
    // Changes the open document where it lies (a vault of many items is never copied for one edit), raises the
    // document revision, recomputes the derived lists and then announces the change like an assignment.
    // `onlyItem`: the one item the change touched (changed, added or removed), so the lists of other items stay as
    // they are; none: any item may have changed. Asks for no save and stamps nothing: the caller saves.
    virtual void changeDocument(const std::function<void(VaultDocument&)>& change,
                                const std::optional<VornUUID>& onlyItem) = 0;
    // Stamps the open document as updated now, announced like an assignment; each save stamps before it lends.
    virtual void stampDocument() = 0;
    // The stored item with this id where it lies (trashed items included), or null; valid until the next change
    // or replacement of the document.
    [[nodiscard]] virtual const VaultItem* findItem(const VornUUID& id) const = 0;
    // The document held while locked, which a new vault without the demo items also starts from.
    [[nodiscard]] virtual VaultDocument makePlaceholderDocument() const = 0;
    // Whether the document is an unlocked session's; the session sets it just before it publishes `isUnlocked`,
    // after handing in the session's document (or the placeholder at a lock). While none is open the derived
    // lists stay empty.
    virtual void setSessionOpen(bool open) noexcept = 0;

protected:
    // Never owned through this interface.
    ~KeloStudioDocumentAccess() = default;
};
