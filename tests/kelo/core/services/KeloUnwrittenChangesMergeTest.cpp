#include "KeloUnwrittenChangesTestSupport.h"

#include <functional>
#include <string>
#include <vector>

#include "FakeRandomSource.h"
#include "kelo/core/models/VaultDocumentMerge.h"

using namespace UnwrittenTest;

namespace {

constexpr std::string_view suffix = " (my version)";

enum Byte : std::uint8_t { alpha = 1, bravo, charlie, delta, echo, foxtrot, golf, hotel, india, added = 0x50, theirs };

VornUUID idOf(std::uint8_t byte) { return itemOf(VaultItemKind::login, "", byte).id; }

VaultDocument baseDocument()
{
    VaultDocument document;
    document.vaultName = "Vault";
    document.createdAt = VornISO8601::parse("2026-01-01T00:00:00Z");
    document.updatedAt = document.createdAt;
    const std::vector<std::pair<const char*, std::uint8_t>> items = {
        {"Alpha", alpha}, {"Bravo", bravo}, {"Charlie", charlie}, {"Delta", delta}, {"Echo", echo},
        {"Foxtrot", foxtrot}, {"Golf", golf}, {"Hotel", hotel}, {"India", india}};
    for (const auto& [title, byte] : items) {
        document.items.push_back(itemOf(VaultItemKind::login, title, byte));
    }
    // Charlie and Delta are in the trash at the base: one to restore, one to delete for good.
    document.items[2].deletedAt = VornISO8601::parse("2026-01-10T00:00:00Z");
    document.items[3].deletedAt = VornISO8601::parse("2026-01-10T00:00:00Z");
    document.folders = {"Personal", "Work", "Finance"};
    return document;
}

// The other program's change to the file: an item of its own, an edit of Foxtrot and Hotel, Golf deleted, a folder.
VaultDocument fileChangedElsewhere()
{
    Session other{baseDocument(), {}};
    other.add(itemOf(VaultItemKind::apiToken, "Theirs", theirs));
    other.change(idOf(foxtrot), [](VaultItem& item) { item.password = "their foxtrot"; });
    other.change(idOf(hotel), [](VaultItem& item) { item.url = "https://their.example/"; });
    other.remove(idOf(golf));
    other.changeFolders([](std::vector<std::string>& folders) { folders.push_back("Theirs"); });
    return other.document;
}

struct Touch {
    const char* name;
    std::function<void(Session&)> apply;
};

const std::vector<Touch>& touches()
{
    static const std::vector<Touch> all = {
        {"added", [](Session& s) { s.add(itemOf(VaultItemKind::sshKey, "Added", added)); }},
        {"edited", [](Session& s) { s.change(idOf(alpha), [](VaultItem& item) { item.password = "my alpha"; }); }},
        {"trashed",
         [](Session& s) {
             s.change(idOf(bravo), [](VaultItem& item) { item.deletedAt = VornISO8601::parse("2026-02-02T00:00:00Z"); });
         }},
        {"restored", [](Session& s) { s.change(idOf(charlie), [](VaultItem& item) { item.deletedAt.reset(); }); }},
        {"deleted for good", [](Session& s) { s.remove(idOf(delta)); }},
        {"favourite", [](Session& s) { s.change(idOf(echo), [](VaultItem& item) { item.isFavorite = true; }); }},
        {"folder added",
         [](Session& s) { s.changeFolders([](std::vector<std::string>& folders) { folders.push_back("Mine"); }); }},
        {"folder removed",
         [](Session& s) { s.changeFolders([](std::vector<std::string>& folders) { std::erase(folders, "Work"); }); }},
        {"both sides changed one item",
         [](Session& s) { s.change(idOf(foxtrot), [](VaultItem& item) { item.password = "my foxtrot"; }); }},
        {"changed here, deleted there",
         [](Session& s) { s.change(idOf(golf), [](VaultItem& item) { item.notes = "my golf"; }); }},
        {"deleted here, changed there", [](Session& s) { s.remove(idOf(hotel)); }},
        {"added and deleted again",
         [](Session& s) {
             s.add(itemOf(VaultItemKind::login, "Short-lived", 0x60));
             s.remove(idOf(0x60));
         }},
    };
    return all;
}

void expectSameReport(const VaultDocumentMerge::Report& a, const VaultDocumentMerge::Report& b)
{
    EXPECT_EQ(a.carriedItems, b.carriedItems);
    EXPECT_EQ(a.itemsAdded, b.itemsAdded);
    EXPECT_EQ(a.itemsEdited, b.itemsEdited);
    EXPECT_EQ(a.itemsDeleted, b.itemsDeleted);
    EXPECT_EQ(a.itemsTrashed, b.itemsTrashed);
    EXPECT_EQ(a.itemsRestored, b.itemsRestored);
    EXPECT_EQ(a.favoritesChanged, b.favoritesChanged);
    EXPECT_EQ(a.foldersAdded, b.foldersAdded);
    EXPECT_EQ(a.foldersRemoved, b.foldersRemoved);
    EXPECT_EQ(a.keptBothItems, b.keptBothItems);
    EXPECT_EQ(a.keptChangedOnDiskItems, b.keptChangedOnDiskItems);
    EXPECT_EQ(a.keptChangedHereItems, b.keptChangedHereItems);
}

VaultDocumentMerge::Result mergeWith(const VaultDocument& file, const VaultDocument& session,
                                     const VaultDocumentChanges& changes)
{
    // The same draws for every merge, so a copy kept beside the file's version gets the same id in each.
    FakeRandomSource random({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99});
    return VaultDocumentMerge::merge(file, session, changes, suffix, random);
}

} // namespace

class KeloUnwrittenChangesMergeTest : public KeloUnwrittenChangesFixture {};

// A record taken in at the next unlock carries the change onto a file another program changed meanwhile exactly
// as the session itself would have: each kind of change alone, then all of them at once. Merged a second time
// (its write landed, but the record was not crossed off before the program ended), it adds nothing: no item, no
// second copy. (An item it deleted that the other program had changed is still found kept as that program left it.)
TEST_F(KeloUnwrittenChangesMergeTest, ARecordMergesAsTheSessionWouldAndASecondTimeAddsNothing)
{
    std::vector<Touch> rows = touches();
    rows.push_back({"all of them", [](Session& s) {
                        for (const Touch& touch : touches()) {
                            touch.apply(s);
                        }
                    }});
    // First touched last: the order of the record's list and of the session's items differ.
    rows.push_back({"all of them, the other way round", [](Session& s) {
                        for (auto touch = touches().rbegin(); touch != touches().rend(); ++touch) {
                            touch->apply(s);
                        }
                    }});
    const VaultDocument file = fileChangedElsewhere();
    for (const Touch& row : rows) {
        SCOPED_TRACE(row.name);
        Session session{baseDocument(), {}};
        row.apply(session);
        const VaultDocumentMerge::Result whole = mergeWith(file, session.document, session.changes);
        const KeloUnwrittenChanges::Record record = roundTrip(session);
        const VaultDocumentMerge::Result fromRecord = mergeWith(file, record.session, record.changes);
        EXPECT_EQ(fromRecord.document, whole.document);
        expectSameReport(fromRecord.report, whole.report);
        ASSERT_EQ(fromRecord.changes.items().size(), whole.changes.items().size());
        for (std::size_t i = 0; i < whole.changes.items().size(); ++i) {
            EXPECT_EQ(fromRecord.changes.items()[i].id, whole.changes.items()[i].id);
            EXPECT_EQ(fromRecord.changes.items()[i].base, whole.changes.items()[i].base);
        }
        EXPECT_EQ(fromRecord.changes.baseFolders(), whole.changes.baseFolders());
        if (std::string_view(row.name) != "added and deleted again") {
            EXPECT_TRUE(fromRecord.report.carriedCount() > 0 || fromRecord.report.keptBoth());
        }

        const VaultDocumentMerge::Result again = mergeWith(fromRecord.document, record.session, record.changes);
        EXPECT_EQ(again.document, fromRecord.document);
        EXPECT_EQ(again.report.carriedCount(), 0);
        EXPECT_TRUE(again.report.keptBothItems.empty());
        EXPECT_TRUE(again.report.keptChangedHereItems.empty());
    }
}
