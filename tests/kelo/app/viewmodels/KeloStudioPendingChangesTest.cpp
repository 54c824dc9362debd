/*
 * Checks the record of unsaved item changes that KeloStudioItems keeps beside its document: for an
 * item touched since the last save, what it looked like before. One test runs a table of edits,
 * imports and deletions, and compares the record with a difference worked out independently from
 * two states of the document. The other drives the save protocol by hand: changes are marked as
 * being saved, more changes arrive, and the number returned by the mark is reported back once that
 * save has written. Both rest on clearing the record first, so that the preparation does not count
 * as a change.
 */
#include "KeloStudioViewModelFixture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SystemSources.h"

namespace {

class KeloStudioPendingChangesTest : public KeloStudioCreatedVaultFixture {
protected:
    KeloStudioItems& items() { return model->items(); }

    // Returns a copy, so a test can hold an item's state while the document moves on. An unknown
    // id throws, which ends the running test instead of letting it go on with an empty item.
    VaultItem stored(const VornUUID& id)
    {
        const std::optional<VaultItem> found = items().storedItem(id);
        if (!found) {
            throw std::runtime_error("no such item");
        }
        return *found;
    }

    // A new login in the vault, with a note in it.
    VaultItem added(const std::string& title)
    {
        VaultItem login = item(VaultItemKind::login, title);
        login.password = title + " password";
        items().upsertItem(login);
        // Read back from the document, not returned as built, so that comparisons with a recorded
        // base use the item exactly as the vault holds it.
        return stored(login.id);
    }

    std::filesystem::path smallFile(const std::string& name)
    {
        const auto path = root() / name;
        VornTestFiles::writeBytes(path, std::vector<std::uint8_t>(16, 0x5A));
        return path;
    }

    // Each item the document changed between `before` and now must be recorded as it was before (none when
    // added), and nothing else; `before` must differ from now, so no case passes by doing nothing.
    void expectRecordsMatch(const VaultDocument& before)
    {
        const VaultDocument& after = items().document();
        // An ASSERT here leaves only this helper; the calling loop goes on with its next case.
        ASSERT_NE(before.items, after.items) << "the change changed nothing";
        std::map<VornUUID, const VaultItem*> was;
        std::map<VornUUID, const VaultItem*> now;
        for (const VaultItem& item : before.items) {
            was.emplace(item.id, &item);
        }
        // Both maps point into the two documents instead of copying items, so nothing may change
        // the live document until the checks are done.
        for (const VaultItem& item : after.items) {
            now.emplace(item.id, &item);
        }
        const VaultDocumentChanges pending = items().pendingChanges();
        std::size_t changed = 0;
        for (const auto& [id, item] : now) {
            const auto old = was.find(id);
            if (old == was.end()) {
                ++changed;
                EXPECT_TRUE(pending.holds(id)) << item->title << " added";
                EXPECT_EQ(pending.baseItem(id), nullptr) << item->title;
            } else if (!(*old->second == *item)) {
                ++changed;
                EXPECT_TRUE(pending.holds(id)) << item->title << " changed";
                ASSERT_NE(pending.baseItem(id), nullptr) << item->title;
                EXPECT_EQ(*pending.baseItem(id), *old->second) << item->title;
            }
        }
        // Removed items are missing from the loop above, so they need a pass of their own from the
        // old side.
        for (const auto& [id, item] : was) {
            if (!now.contains(id)) {
                ++changed;
                EXPECT_TRUE(pending.holds(id)) << item->title << " removed";
                ASSERT_NE(pending.baseItem(id), nullptr) << item->title;
                EXPECT_EQ(*pending.baseItem(id), *item) << item->title;
            }
        }
        // Catches records of untouched items, which the loops pass over. With one item edited and
        // another merely recorded, changed is 1 while the record holds 2, and the case fails.
        EXPECT_EQ(pending.items().size(), changed);
    }
};

} // namespace

// Every public member that changes items, each from a state where it has something to change: what it changed
// is recorded as it was before, and nothing more.
TEST_F(KeloStudioPendingChangesTest, EveryChangeOfItemsRecordsWhatItTouchedAsItWas)
{
    struct Case {
        const char* name;
        // Makes what the change acts on; its own changes are forgotten before the change runs.
        std::function<VornUUID()> prepare;
        // Takes an id, not an item, so the change reads the item as it is after the preparation.
        // Cases without a single target return a default id and ignore it here.
        std::function<void(const VornUUID&)> change;
    };
    const std::vector<Case> cases = {
        {"upsertItem adds", [] { return VornUUID(); },
         [&](const VornUUID&) { items().upsertItem(item(VaultItemKind::secureNote, "New")); }},
        {"upsertItem edits", [&] { return added("Edited").id; },
         [&](const VornUUID& id) {
             VaultItem edited = stored(id);
             edited.password = "changed";
             items().upsertItem(edited);
         }},
        {"duplicateItem", [&] { return added("Duplicated").id; },
         [&](const VornUUID& id) { items().duplicateItem(stored(id)); }},
        {"toggleFavorite", [&] { return added("Favourite").id; },
         [&](const VornUUID& id) { items().toggleFavorite(stored(id)); }},
        {"moveToTrash", [&] { return added("Trashed").id; },
         [&](const VornUUID& id) { items().moveToTrash(stored(id)); }},
        {"restoreFromTrash",
         [&] {
             // This copy dates from before the move to the trash; only its id is passed on, and
             // the change reads the trashed state afresh.
             const VaultItem trashed = added("Restored");
             items().moveToTrash(trashed);
             return trashed.id;
         },
         [&](const VornUUID& id) { items().restoreFromTrash(stored(id)); }},
        {"permanentlyDeleteItem", [&] { return added("Deleted").id; },
         [&](const VornUUID& id) { items().permanentlyDeleteItem(stored(id)); }},
        {"deleteItem of an item in use", [&] { return added("Deleted to trash").id; },
         [&](const VornUUID& id) { items().deleteItem(stored(id)); }},
        {"deleteItem of a trashed item",
         [&] {
             const VaultItem trashed = added("Deleted from trash");
             items().moveToTrash(trashed);
             return trashed.id;
         },
         [&](const VornUUID& id) { items().deleteItem(stored(id)); }},
        {"emptyTrash",
         [&] {
             items().moveToTrash(added("Emptied one"));
             items().moveToTrash(added("Emptied two"));
             return VornUUID();
         },
         [&](const VornUUID&) { items().emptyTrash(); }},
        {"addAttachment", [&] { return added("Attached").id; },
         [&](const VornUUID& id) { items().addAttachment(smallFile("a.bin"), id); }},
        {"presentAddAttachmentPanel", [&] { return added("Attached from the panel").id; },
         [&](const VornUUID& id) {
             // The dialog's answer has to be in place before the panel is asked for.
             dialogs->nextOpen = smallFile("b.bin");
             items().presentAddAttachmentPanel(id);
         }},
        {"removeAttachment",
         [&] {
             const VaultItem holder = added("Detached");
             items().addAttachment(smallFile("c.bin"), holder.id);
             return holder.id;
         },
         [&](const VornUUID& id) { items().removeAttachment(stored(id).attachments.at(0).id, id); }},
        {"an import",
         [] { return VornUUID(); },
         [&](const VornUUID&) {
             model->vaultFiles().importItems({item(VaultItemKind::login, "Imported one"),
                                              item(VaultItemKind::apiToken, "Imported two")},
                                             "CSV");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VornUUID target = c.prepare();
        // Without this, an item added by the preparation would still be recorded as new, with no
        // base, and the check for its earlier state would fail.
        items().clearPendingChanges();
        ASSERT_FALSE(items().hasPendingChanges());
        // Has to be a copy: a reference would follow the change and leave nothing to compare. The
        // cases share one vault, so items trashed by earlier ones can still be there when
        // emptyTrash runs; the helper therefore counts from this copy, not from a fixed number.
        const VaultDocument before = items().document();
        c.change(target);
        EXPECT_TRUE(items().hasPendingChanges());
        expectRecordsMatch(before);
    }
    flushSaves();
}

// Follows three marks, of which the first and third are reported as written and the second never
// is, then the two ways of handing in a document.
TEST_F(KeloStudioPendingChangesTest, ASaveThatWroteForgetsOnlyWhatItCarried)
{
    const VaultItem alpha = added("Alpha");
    const VaultItem bravo = added("Bravo");
    items().clearPendingChanges();

    items().toggleFavorite(alpha);
    // Alpha as the first save carries it: after one toggle, before the second.
    const VaultItem alphaAtLend = stored(alpha.id);
    const std::uint64_t first = items().markPendingChangesSaving();
    // These two changes come after the first mark, so that save does not carry them.
    items().moveToTrash(bravo);
    items().toggleFavorite(stored(alpha.id));
    {
        const VaultDocumentChanges pending = items().pendingChanges();
        EXPECT_EQ(pending.items().size(), 2U);
        EXPECT_EQ(*pending.baseItem(alpha.id), alpha) << "the oldest record of an item wins";
        EXPECT_EQ(*pending.baseItem(bravo.id), bravo);
    }
    const std::uint64_t second = items().markPendingChangesSaving();
    items().pendingChangesSaved(first);
    {
        // The first save wrote the document as lent: Alpha's base is now what it wrote.
        const VaultDocumentChanges pending = items().pendingChanges();
        // Still two: Alpha was toggled again after the mark, and Bravo was moved only after it, so
        // Bravo keeps its original base.
        EXPECT_EQ(pending.items().size(), 2U);
        EXPECT_EQ(*pending.baseItem(alpha.id), alphaAtLend);
        EXPECT_EQ(*pending.baseItem(bravo.id), bravo);
    }
    // A save that failed calls nothing; a later one that wrote carries everything before it.
    const VaultItem charlie = added("Charlie");
    const std::uint64_t third = items().markPendingChangesSaving();
    EXPECT_GT(third, second);
    // The third mark also covers what the unreported second one did, so reporting it alone empties
    // the record.
    items().pendingChangesSaved(third);
    EXPECT_FALSE(items().hasPendingChanges());

    // A document handed in starts afresh; a merge's comes with what it still has to write.
    items().toggleFavorite(stored(charlie.id));
    EXPECT_TRUE(items().hasPendingChanges());
    VaultDocument document = items().document();
    items().setDocument(document);
    EXPECT_FALSE(items().hasPendingChanges());
    VaultDocumentChanges unsaved;
    // A null base records the item as added; here it only serves as a recognisable entry to hand
    // over.
    unsaved.recordItem(charlie.id, nullptr);
    bool heardWithChanges = false;
    // The slot reads the record at the moment of the signal; a check after setDocument returned
    // could not tell which came first.
    const QMetaObject::Connection heard = QObject::connect(
        &items(), &KeloStudioItems::documentChanged, [&] { heardWithChanges = items().hasPendingChanges(); });
    items().setDocument(document, std::move(unsaved));
    QObject::disconnect(heard);
    EXPECT_TRUE(heardWithChanges) << "the change was announced before what it still has to write was in place";
    EXPECT_TRUE(items().pendingChanges().holds(charlie.id));
    // Unlike pendingChanges, taking hands the record over and leaves none behind.
    const VaultDocumentChanges taken = items().takePendingChanges();
    EXPECT_TRUE(taken.holds(charlie.id));
    EXPECT_FALSE(items().hasPendingChanges());
    flushSaves();
}
