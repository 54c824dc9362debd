#include "SystemSources.h"
#include "kelo/core/models/VaultDocumentChanges.h"

#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "VornHeapScan.h"

using namespace ModelTest;

namespace {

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
    changes.recordItem(added.id, nullptr);
    changes.recordItem(added.id, &added);
    changes.recordFolders({"A"});
    changes.recordFolders({"B"});

    ASSERT_EQ(changes.items().size(), 2U);
    ASSERT_NE(changes.baseItem(first.id), nullptr);
    EXPECT_EQ(changes.baseItem(first.id)->title, "first");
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
    document.items = {titled("untouched", 4), titled("new", 3), titled("new name", 1)};
    EXPECT_EQ(changes.touchedTitles(document), (std::vector<std::string>{"new name", "deleted", "new"}));
}

// The recorded items hold the secrets they held at the base: clearing (after a write or a reload), replacing and
// destroying the record overwrite them.
TEST(VaultDocumentChangesTest, RecordedItemsAreOverwrittenWhenTheRecordIsClearedReplacedOrDestroyed)
{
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
             changes.absorbEarlier(std::move(earlier));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VaultDocumentChanges changes;
        {
            std::string secret(32, '.');
            secret.reserve(96);
            secret += c.first;
            secret += c.second;
            VaultItem item = titled("login", 1);
            item.password = secret;
            item.notes = secret;
            vornSecureWipe(secret);
            changes.recordItem(item.id, &item);
        }
        ASSERT_GT(VornHeapScan::find(c.first, c.second).utf8, 0U) << "the scan does not see the recorded item";
        c.end(changes);
        EXPECT_EQ(VornHeapScan::find(c.first, c.second).utf8, 0U);
    }
}
