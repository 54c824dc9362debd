/*
 * Exercises a record of what a vault document held before it was edited: for a touched item its
 * base version, or null for one added since, along with the base folders and links to the copies a
 * merge kept. The tests fill records through recordItem and recordFolders and then combine them:
 * absorbEarlier lets older bases win, rebaseOnto moves the bases to a merged document, and
 * adoptBasesOf hands those moved bases to a record made meanwhile. The last test searches the heap
 * for a recorded secret before and after each way of ending a record.
 */
#include "SystemSources.h"
#include "kelo/core/models/VaultDocumentChanges.h"

#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "VornHeapScan.h"

using namespace ModelTest;

namespace {

// The id is one byte repeated, so two calls with the same idByte stand for the same item whatever
// their titles. That is why titled("", 2).id can be used further down just to name an item.
VaultItem titled(const std::string& title, std::uint8_t idByte)
{
    VaultItem item;
    VornUUID::Bytes bytes{};
    bytes.fill(idByte);
    item.id = VornUUID(bytes);
    item.title = title;
    return item;
}

} // namespace

TEST(VaultDocumentChangesTest, TheFirstRecordOfAnItemOrTheFoldersSinceTheBaseIsKept)
{
    VaultDocumentChanges changes;
    EXPECT_TRUE(changes.isEmpty());
    const VaultItem first = titled("first", 1);
    const VaultItem later = titled("later", 1);
    changes.recordItem(first.id, &first);
    changes.recordItem(later.id, &later);
    const VaultItem added = titled("added", 2);
    // Null records that the item had no base. The second call must not give it one, or an item
    // added since the base would look like one that was edited.
    changes.recordItem(added.id, nullptr);
    changes.recordItem(added.id, &added);
    changes.recordFolders({"A"});
    changes.recordFolders({"B"});

    ASSERT_EQ(changes.items().size(), 2U);
    ASSERT_NE(changes.baseItem(first.id), nullptr);
    EXPECT_EQ(changes.baseItem(first.id)->title, "first");
    // holds() tells an added item from an untouched one: baseItem() returns null for the added
    // item here, although the record does hold it.
    EXPECT_TRUE(changes.holds(added.id));
    EXPECT_EQ(changes.baseItem(added.id), nullptr);
    EXPECT_EQ(changes.baseFolders(), std::vector<std::string>{"A"});

    changes.clear();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_FALSE(changes.holds(first.id));
}

TEST(VaultDocumentChangesTest, EarlierRecordsTakenInWinOverLaterOnes)
{
    VaultDocumentChanges later;
    const VaultItem shared = titled("shared, later", 1);
    const VaultItem onlyLater = titled("only later", 2);
    later.recordItem(shared.id, &shared);
    later.recordItem(onlyLater.id, &onlyLater);
    later.recordFolders({"later"});

    VaultDocumentChanges earlier;
    const VaultItem sharedEarlier = titled("shared, earlier", 1);
    earlier.recordItem(sharedEarlier.id, &sharedEarlier);
    const VaultItem added = titled("added", 3);
    earlier.recordItem(added.id, nullptr);

    // Id 1 is in both records, id 2 only in the later and id 3 only in the earlier, which makes
    // three entries. The earlier record has no folders, so the later one's stay.
    later.absorbEarlier(std::move(earlier));
    ASSERT_EQ(later.items().size(), 3U);
    EXPECT_EQ(later.baseItem(shared.id)->title, "shared, earlier");
    EXPECT_EQ(later.baseItem(onlyLater.id)->title, "only later");
    EXPECT_TRUE(later.holds(added.id));
    EXPECT_EQ(later.baseItem(added.id), nullptr);
    EXPECT_EQ(later.baseFolders(), std::vector<std::string>{"later"});
}

TEST(VaultDocumentChangesTest, TouchedTitlesAreTheDocumentsOrTheBasesForItemsItNoLongerHoldsOrNoneForAnItemAddedAndGone)
{
    VaultDocumentChanges changes;
    const VaultItem renamed = titled("old name", 1);
    const VaultItem deleted = titled("deleted", 2);
    changes.recordItem(renamed.id, &renamed);
    changes.recordItem(deleted.id, &deleted);
    changes.recordItem(titled("", 3).id, nullptr);
    changes.recordItem(titled("added and deleted again", 5).id, nullptr);
    VaultDocument document;
    // The document lists id 3 before id 1, yet the titles are expected for ids 1, 2, 3, so they do
    // not follow the document's order. Id 4 was never recorded and id 5 has neither a place in the
    // document nor a base, so both are left out.
    document.items = {titled("untouched", 4), titled("new", 3), titled("new name", 1)};
    EXPECT_EQ(changes.touchedTitles(document), (std::vector<std::string>{"new name", "deleted", "new"}));
}

// Once a merge of the changes was written, what it carried is their base; a later record of the same changes takes
// that base for what both hold, keeps its own for what only it holds, and links the copies that merge kept.
TEST(VaultDocumentChangesTest, ChangesTakeWhatAMergeCarriedAsTheirBase)
{
    VaultDocumentChanges written;
    const VaultItem edited = titled("edited, at the base", 1);
    const VaultItem deleted = titled("deleted, at the base", 3);
    written.recordItem(edited.id, &edited);
    written.recordItem(titled("", 2).id, nullptr);
    written.recordItem(deleted.id, &deleted);
    written.recordFolders({"Base"});
    written.linkKeptCopy(edited.id, titled("edited (my version), first", 9));

    VaultDocument carried;
    carried.items = {titled("edited, as merged", 1), titled("added, as merged", 2), titled("untouched", 4)};
    carried.folders = {"Base", "Added"};
    // Id 1 gets the merged version, id 2 goes from no base to one because the merged document now
    // holds it, and id 3 loses its base but stays recorded. Id 4 was not recorded and must not
    // enter the record.
    written.rebaseOnto(carried);
    EXPECT_EQ(written.baseItem(edited.id)->title, "edited, as merged");
    ASSERT_NE(written.baseItem(titled("", 2).id), nullptr);
    EXPECT_EQ(written.baseItem(titled("", 2).id)->title, "added, as merged");
    EXPECT_TRUE(written.holds(deleted.id));
    EXPECT_EQ(written.baseItem(deleted.id), nullptr) << "the merged document no longer holds it";
    EXPECT_FALSE(written.holds(titled("", 4).id));
    EXPECT_EQ(written.baseFolders(), (std::vector<std::string>{"Base", "Added"}));
    ASSERT_NE(written.keptCopy(edited.id), nullptr);

    VaultDocumentChanges pending;
    const VaultItem since = titled("touched since, at the base", 5);
    // Recorded with the base from before the merge, as an edit made while the merge ran would be.
    pending.recordItem(edited.id, &edited);
    pending.recordItem(since.id, &since);
    pending.recordFolders({"Base"});
    pending.adoptBasesOf(written);
    EXPECT_EQ(pending.baseItem(edited.id)->title, "edited, as merged");
    EXPECT_EQ(pending.baseItem(since.id)->title, "touched since, at the base");
    EXPECT_FALSE(pending.holds(deleted.id)) << "nothing is recorded that these changes never touched";
    EXPECT_EQ(pending.baseFolders(), (std::vector<std::string>{"Base", "Added"}));
    ASSERT_NE(pending.keptCopy(edited.id), nullptr);
    EXPECT_EQ(pending.keptCopy(edited.id)->title, "edited (my version), first");

    // A later link for the same item is the newer copy, also where earlier records are taken in.
    VaultDocumentChanges later;
    later.linkKeptCopy(edited.id, titled("edited (my version), second", 9));
    later.absorbEarlier(std::move(pending));
    EXPECT_EQ(later.keptCopy(edited.id)->title, "edited (my version), second");
    EXPECT_EQ(later.keptCopies().size(), 1U);
    EXPECT_EQ(later.baseItem(edited.id)->title, "edited, as merged");
}

// The recorded items hold the secrets they held at the base: clearing (after a write or a reload), replacing,
// rebasing and destroying the record overwrite them.
TEST(VaultDocumentChangesTest, RecordedItemsAreOverwrittenWhenTheRecordIsClearedReplacedOrDestroyed)
{
    // The marker is kept in two halves, and the scan takes them separately, so the joined text
    // exists only where the test builds it.
    const struct {
        const char* name;
        const char* first;
        const char* second;
        void (*end)(VaultDocumentChanges&);
    } cases[] = {
        {"cleared", "kchanges-clear-", "p4o2i9u1", [](VaultDocumentChanges& changes) { changes.clear(); }},
        {"assigned over", "kchanges-assign-", "m3n8b1v6",
         [](VaultDocumentChanges& changes) { changes = VaultDocumentChanges(); }},
        {"taken into earlier records", "kchanges-absorb-", "t5r7e2w4",
         [](VaultDocumentChanges& changes) {
             VaultDocumentChanges earlier;
             const VaultItem older = titled("older", 1);
             earlier.recordItem(older.id, &older);
             // The older version has the same id as the recorded item, so it replaces the entry
             // that holds the secret.
             changes.absorbEarlier(std::move(earlier));
         }},
        {"rebased onto what a merge carried", "kchanges-rebase-", "q8w1e6r3",
         [](VaultDocumentChanges& changes) {
             VaultDocument carried;
             carried.items = {titled("as merged", 1)};
             changes.rebaseOnto(carried);
         }},
        {"given the base of a later record", "kchanges-adopt-", "z2x7c4v9",
         [](VaultDocumentChanges& changes) {
             VaultDocumentChanges written;
             const VaultItem merged = titled("as merged", 1);
             written.recordItem(merged.id, &merged);
             changes.adoptBasesOf(written);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VaultDocumentChanges changes;
        {
            std::string secret(32, '.');
            // Reserving first keeps the appends from moving the text and leaving a stray copy
            // behind: 32 dots and at most 24 characters of marker make 56, below 96. The dots also
            // keep the marker off the start of the block, which an allocator may overwrite on
            // freeing, hiding a secret that was not wiped.
            secret.reserve(96);
            secret += c.first;
            secret += c.second;
            VaultItem item = titled("login", 1);
            item.password = secret;
            item.notes = secret;
            // The final count must be zero over the heap, so this text is wiped and the item goes
            // out of scope before the record is ended.
            vornSecureWipe(secret);
            changes.recordItem(item.id, &item);
        }
        // Without this check, a scan that finds nothing at all would pass the last expectation.
        ASSERT_GT(VornHeapScan::find(c.first, c.second).utf8, 0U) << "the scan does not see the recorded item";
        c.end(changes);
        EXPECT_EQ(VornHeapScan::find(c.first, c.second).utf8, 0U);
    }
}
