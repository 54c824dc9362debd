/*
 * Pins down what VaultDocumentMerge::merge gives when a vault file and an open session have both
 * moved on from the same base. Most tests edit two sides, there for the file and here for the
 * session, then merge there.document with here.document and here.changes. merge gets no base
 * document and no record of the file's changes, so what the session started from reaches it only
 * through here.changes. The first test runs a table of change kinds against itself under general
 * rules; the later ones use worked cases, a large vault, a repeated merge and sameContent on its
 * own.
 */
#include "SystemSources.h"
#include "kelo/core/models/VaultDocumentMerge.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "ModelTestSupport.h"
#include "VaultDocumentMergeSides.h"

using namespace ModelTest;
using namespace MergeTest;

namespace {

enum class Kind { add, edit, remove, trash, favorite, folderAdd, folderRemove };

// These words only label a failing combination in the trace; no expectation compares them.
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::add: return "add";
    case Kind::edit: return "edit";
    case Kind::remove: return "delete";
    case Kind::trash: return "trash";
    case Kind::favorite: return "favourite";
    case Kind::folderAdd: return "add folder";
    case Kind::folderRemove: return "remove folder";
    }
    // Reached only by a value outside the enumerators; a new Kind needs a case here as well as in
    // apply, expectKept and changesOn.
    return "?";
}

// What one side does: its kind, on which item or folder, and the words it leaves behind.
struct Change {
    Kind kind;
    // Left default for an added item and for the folder kinds, which go by word or folder instead.
    VornUUID target;
    std::string folder;
    std::string word; // the added item's title, the edited password, the added folder
};

// Works through the side's own methods and not on side.document directly, because merge reads the
// session's edits from here.changes and a direct edit would leave no record there.
void apply(Side& side, const Change& change)
{
    switch (change.kind) {
    case Kind::add:
        // The two sides add under different id bytes, so when both add, the merge sees two
        // unrelated items. An added id that clashes with one in the file is a case of its own, in
        // the edge case test.
        side.add(login(change.word, change.word == "Disk new" ? 0xD1 : 0xE1));
        break;
    case Kind::edit:
        side.change(change.target, [&](VaultItem& item) { item.password = change.word; });
        break;
    case Kind::remove:
        side.remove(change.target);
        break;
    case Kind::trash:
        // Trashing only sets a date and the item stays in the document, unlike remove, which takes
        // it out. The merge treats the two differently, so they are separate kinds.
        side.change(change.target, [](VaultItem& item) { item.deletedAt = date("2026-02-01T00:00:00Z"); });
        break;
    case Kind::favorite:
        side.change(change.target, [](VaultItem& item) { item.isFavorite = true; });
        break;
    case Kind::folderAdd:
        side.changeFolders([&](std::vector<std::string>& folders) { folders.push_back(change.folder); });
        break;
    case Kind::folderRemove:
        side.changeFolders([&](std::vector<std::string>& folders) { std::erase(folders, change.folder); });
        break;
    }
}

// The items in `document` that came from the item with this id: itself, or a copy kept beside it.
std::vector<const VaultItem*> from(const VaultDocument& document, const VaultItem& original)
{
    // The pointers lead into document.items, so they hold only while that document lives and its
    // items are not added to or removed.
    std::vector<const VaultItem*> found;
    for (const VaultItem& item : document.items) {
        // A kept copy has a new id, so it can be recognised only by its title. That works while no
        // change in the table renames an item and the suffix here equals the one passed to merge.
        if (item.id == original.id || item.title == original.title + " (my version)") {
            found.push_back(&item);
        }
    }
    return found;
}

// What must hold of the merge for one side's change, whatever the other side did.
void expectKept(const VaultDocument& merged, const Change& change, const Change& other, const char* side)
{
    SCOPED_TRACE(side);
    const VaultDocument base = baseDocument();
    // Looks the item up in a fresh base, since the merged document may no longer hold it. An add
    // or a folder change has no base item as its target; its versions stay empty and its case
    // below does not read them.
    const auto original = std::find_if(base.items.begin(), base.items.end(),
                                       [&](const VaultItem& item) { return item.id == change.target; });
    const std::vector<const VaultItem*> versions = original == base.items.end()
                                                       ? std::vector<const VaultItem*>()
                                                       : from(merged, *original);
    // False when versions is empty, so an item that vanished fails the checks for an edit, a mark
    // or a trash move.
    const auto any = [&](const std::function<bool(const VaultItem&)>& holds) {
        return std::any_of(versions.begin(), versions.end(), [&](const VaultItem* item) { return holds(*item); });
    };
    switch (change.kind) {
    case Kind::add:
        // Exactly one: a lost item gives 0 and one carried over twice gives 2, and both must fail.
        EXPECT_EQ(std::count_if(merged.items.begin(), merged.items.end(),
                                [&](const VaultItem& item) { return item.title == change.word; }),
                  1);
        break;
    case Kind::edit:
        // Either version may hold the password. When both sides edited Alpha, the file's password
        // is in the item itself and the session's is in the copy.
        EXPECT_TRUE(any([&](const VaultItem& item) { return item.password == change.word; }));
        break;
    case Kind::trash:
    case Kind::favorite:
        // The targets must match too: a deletion of Bravo says nothing about a mark on Alpha,
        // which then has to survive.
        if (other.kind == Kind::remove && other.target == change.target) {
            // A mark or a trash move does not bring back an item the other side deleted for good.
            EXPECT_TRUE(versions.empty());
        } else if (change.kind == Kind::trash) {
            EXPECT_TRUE(any([](const VaultItem& item) { return item.isTrashed(); }));
        } else {
            EXPECT_TRUE(any([](const VaultItem& item) { return item.isFavorite; }));
        }
        break;
    case Kind::remove:
        // Gone, unless the other side changed what that item holds: then its change is kept.
        if (other.kind == Kind::edit && other.target == change.target) {
            // One version and not two: the deleting side has no content of its own to keep beside
            // the edited item.
            EXPECT_EQ(versions.size(), 1U);
        } else {
            EXPECT_TRUE(versions.empty());
        }
        break;
    case Kind::folderAdd:
        EXPECT_EQ(std::count(merged.folders.begin(), merged.folders.end(), change.folder), 1);
        break;
    case Kind::folderRemove:
        // Holds as well when both sides removed the same folder, where the second removal finds
        // nothing left to do.
        EXPECT_EQ(std::count(merged.folders.begin(), merged.folders.end(), change.folder), 0);
        break;
    }
}

// Gives one change of each kind. The words start with who, so the sides write "Disk password" and
// "Mine password"; with equal words, two edits of one item would be the same edit and no copy
// would be kept. The added folders differ in the same way.
std::vector<Change> changesOn(const char* who, const VornUUID& item, const std::string& folder)
{
    const std::string name(who);
    return {
        {Kind::add, {}, "", name + " new"},
        {Kind::edit, item, "", name + " password"},
        {Kind::remove, item, "", ""},
        {Kind::trash, item, "", ""},
        {Kind::favorite, item, "", ""},
        {Kind::folderAdd, {}, name + " folder " + folder, ""},
        {Kind::folderRemove, {}, folder, ""},
    };
}

} // namespace

// Every kind of change on the file against every kind here, on the same item (or folder) and on another: each
// side's change is in the merge, an item both sides changed is kept in both versions, the items neither touched
// are the file's, and no two items share an id.
TEST(VaultDocumentMergeTest, EachChangeOnEitherSideSurvivesTheMerge)
{
    // Seven kinds against seven, with the same and with another target, make 98 merges.
    for (const bool sameTarget : {true, false}) {
        for (const Change& disk : changesOn("Disk", alphaID, "Work")) {
            for (const Change& mine :
                 changesOn("Mine", sameTarget ? alphaID : bravoID, sameTarget ? "Work" : "Finance")) {
                SCOPED_TRACE(std::string("file: ") + kindName(disk.kind) + ", here: " + kindName(mine.kind) +
                             (sameTarget ? ", same target" : ", other target"));
                // Both sides are built anew for each pair, so no change leaks from one combination
                // into the next.
                Side there;
                Side here;
                apply(there, disk);
                apply(here, mine);
                FakeRandomSource random({0x5C});
                const VaultDocumentMerge::Result result =
                    VaultDocumentMerge::merge(there.document, here.document, here.changes, " (my version)", random);
                const VaultDocument& merged = result.document;

                // The same rules are applied with the roles swapped: neither side may lose its
                // change just because it is the file or the session.
                expectKept(merged, disk, mine, "the file's change");
                expectKept(merged, mine, disk, "the change here");

                std::set<VornUUID> ids;
                for (const VaultItem& item : merged.items) {
                    // insert reports false for an id already seen, so a kept copy that reused its
                    // original's id would fail here.
                    EXPECT_TRUE(ids.insert(item.id).second) << item.title;
                }
                // Charlie nobody touched: as the file has it.
                const VaultItem* charlie = there.find(charlieID);
                // Must stop the test here, because the next line dereferences the pointer.
                ASSERT_NE(charlie, nullptr);
                // Compares whole items, so a Charlie that is present but altered in some field
                // counts as 0.
                EXPECT_EQ(std::count(merged.items.begin(), merged.items.end(), *charlie), 1);

                // True for just one of the 98 combinations. A mark or trash move on one side and
                // an edit on the other fit into a single item, so they must not produce a copy.
                const bool bothEdited = sameTarget && disk.kind == Kind::edit && mine.kind == Kind::edit;
                if (bothEdited) {
                    EXPECT_EQ(titles(result.report.keptBothItems), std::vector<std::string>{"Alpha"});
                    EXPECT_EQ(from(merged, login("Alpha", 1)).size(), 2U);
                } else {
                    EXPECT_TRUE(result.report.keptBothItems.empty());
                }
                // The changes still to write are exactly what the merge changed against the file.
                for (const VaultItem& item : merged.items) {
                    const VaultItem* onDisk = there.find(item.id);
                    // Covers both reasons to write an item. If the file edits Alpha and the
                    // session marks it, the merged Alpha differs from the file's and needs a base
                    // item. "Mine new" is not in the file at all, so it is held with a null base
                    // item.
                    if (onDisk == nullptr || !(*onDisk == item)) {
                        EXPECT_TRUE(result.changes.holds(item.id)) << item.title;
                        EXPECT_EQ(result.changes.baseItem(item.id) != nullptr, onDisk != nullptr);
                    }
                }
                // If both sides removed "Work", the merged folders equal the file's and there is
                // no folder change left to write, although the session did make one.
                EXPECT_EQ(result.changes.baseFolders().has_value(), merged.folders != there.document.folders);
            }
        }
    }
}

// One conflict or combination per item: Alpha is edited on both sides, Bravo is edited there and
// deleted here, Charlie is trashed there and marked here. Delta comes from the file and Echo from
// the session.
TEST(VaultDocumentMergeTest, TheReportCountsWhatWasCarriedAndNamesWhatWasKeptTwice)
{
    Side there;
    Side here;
    there.change(alphaID, [](VaultItem& item) { item.password = "theirs"; });
    there.change(bravoID, [](VaultItem& item) { item.notes = "theirs"; });
    // Put straight into the document, which is enough for the file's side because merge is not
    // given that side's changes. Going last also fixes where Delta must appear in the merged
    // order.
    there.document.items.push_back(login("Delta", 4));
    there.change(charlieID, [](VaultItem& item) { item.deletedAt = date("2026-02-01T00:00:00Z"); });
    here.change(alphaID, [](VaultItem& item) { item.password = "mine"; });
    here.remove(bravoID);
    here.change(charlieID, [](VaultItem& item) { item.isFavorite = true; });
    here.add(login("Echo", 5));
    here.changeFolders([](std::vector<std::string>& folders) {
        folders.push_back("Mine");
        std::erase(folders, "Personal");
    });
    FakeRandomSource random({0x77});
    // The names bind to the members of Result by position, so reordering those members changes
    // what each name means. The suffix differs from the other tests' to show that the copy's title
    // is built from the text passed in.
    const auto [merged, changes, report, keptCopies] =
        VaultDocumentMerge::merge(there.document, here.document, here.changes, " (benim sürümüm)", random);

    // The counters tell what the session brought to the file: Echo counts and Delta does not.
    EXPECT_EQ(report.itemsAdded, 1);
    EXPECT_EQ(report.favoritesChanged, 1);
    // Zero although the session deleted Bravo: the file's edit won, so Bravo is reported as kept
    // and not as deleted.
    EXPECT_EQ(report.itemsDeleted, 0);
    EXPECT_EQ(report.foldersAdded, 1);
    EXPECT_EQ(report.foldersRemoved, 1);
    EXPECT_EQ(titles(report.keptBothItems), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(titles(report.keptChangedOnDiskItems), std::vector<std::string>{"Bravo"});
    EXPECT_TRUE(titles(report.keptChangedHereItems).empty());

    // From here on this vector hides the titles function, so expectations that call the function
    // have to stand above it.
    std::vector<std::string> titles;
    for (const VaultItem& item : merged.items) {
        titles.push_back(item.title);
    }
    // The new item first; the kept copy beside the file's version; the file's own addition where it put it.
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Echo", "Alpha", "Alpha (benim sürümüm)", "Bravo", "Charlie", "Delta"}));
    // In a conflict the file's version keeps the id and the place, and the session's version
    // becomes the copy with a new id.
    EXPECT_EQ(merged.items[1].password, "theirs");
    EXPECT_EQ(merged.items[2].password, "mine");
    EXPECT_NE(merged.items[2].id, alphaID);
    // The copy as written, linked to its item for a merge that runs again.
    ASSERT_EQ(keptCopies.size(), 1U);
    EXPECT_EQ(keptCopies.front().item, alphaID);
    EXPECT_EQ(keptCopies.front().copy, merged.items[2]);
    EXPECT_EQ(merged.items[3].notes, "theirs");
    // Trashed there, marked here: one item with both.
    EXPECT_TRUE(merged.items[4].isTrashed());
    EXPECT_TRUE(merged.items[4].isFavorite);
    // The base order is Personal, Work, Finance. Removing Personal keeps the other two in order,
    // and the session's new folder goes to the end.
    EXPECT_EQ(merged.folders, (std::vector<std::string>{"Work", "Finance", "Mine"}));
}

// Runs the merge with one side idle, first the file and then the session, where the result must be
// the other side's work with no conflicts.
TEST(VaultDocumentMergeTest, ItemsOnlyOneSideChangedTakeThatSidesVersionWholly)
{
    // The file unchanged since the base: the merge is the session's document.
    Side here;
    here.change(alphaID, [](VaultItem& item) {
        item.password = "new";
        item.isFavorite = true;
    });
    here.change(bravoID, [](VaultItem& item) { item.deletedAt = date("2026-02-01T00:00:00Z"); });
    here.remove(charlieID);
    here.add(login("Delta", 4));
    FakeRandomSource random;
    const VaultDocument onDisk = baseDocument();
    const auto result = VaultDocumentMerge::merge(onDisk, here.document, here.changes, " (my version)", random);
    // Compares the lists in order, so Delta's place and Charlie's absence are checked along with
    // the contents.
    EXPECT_EQ(result.document.items, here.document.items);
    EXPECT_EQ(result.report.itemsEdited, 1);
    EXPECT_EQ(result.report.favoritesChanged, 1);
    EXPECT_EQ(result.report.itemsTrashed, 1);
    EXPECT_EQ(result.report.itemsDeleted, 1);
    EXPECT_EQ(result.report.itemsAdded, 1);
    // Items, each once: Alpha's new password and its mark are one item.
    EXPECT_EQ(result.report.carriedCount(), 4);
    EXPECT_FALSE(result.report.keptBoth());

    // Nothing changed here: the merge is the file, whatever it did.
    Side there;
    there.change(alphaID, [](VaultItem& item) { item.password = "theirs"; });
    there.remove(bravoID);
    const VaultDocumentChanges none;
    // The session's document still has Bravo and Alpha's old password. With an empty record, such
    // differences must be taken as the file's doing; reading them as session edits would bring
    // Bravo back.
    const auto untouched = VaultDocumentMerge::merge(there.document, onDisk, none, " (my version)", random);
    EXPECT_EQ(untouched.document, there.document);
    EXPECT_TRUE(untouched.changes.isEmpty());
    EXPECT_EQ(untouched.report.carriedCount(), 0);
}

// Each block builds its own sides, so blocks can be added or moved without touching the others'
// expectations. Only the random source is shared.
TEST(VaultDocumentMergeTest, EdgeCasesKeepEverythingAndNeverRepeatAnID)
{
    FakeRandomSource random({0x42});
    {
        SCOPED_TRACE("added here with an id the file now holds, with other content");
        Side there;
        Side here;
        there.document.items.push_back(login("Other", 9));
        // The same byte gives this item the id that "Other" has in the file. They are different
        // items, so both must stay and one needs another id.
        here.add(login("Mine", 9));
        const auto result =
            VaultDocumentMerge::merge(there.document, here.document, here.changes, " (my version)", random);
        std::set<VornUUID> ids;
        for (const VaultItem& item : result.document.items) {
            EXPECT_TRUE(ids.insert(item.id).second);
        }
        // The three base items, "Other" and "Mine". With the unique ids checked above, this shows
        // that neither replaced the other.
        EXPECT_EQ(result.document.items.size(), 5U);
        EXPECT_EQ(titles(result.report.keptBothItems), std::vector<std::string>{"Mine"});
    }
    {
        SCOPED_TRACE("added here and already in the file as it is here (an earlier write)");
        Side there;
        Side here;
        here.add(login("Same", 9));
        // Equal in id and in content to the item added here, as when an earlier write got through
        // and the session still holds its record of it.
        there.document.items.push_back(login("Same", 9));
        const auto result =
            VaultDocumentMerge::merge(there.document, here.document, here.changes, " (my version)", random);
        // Three base items and one "Same". Nothing is carried, because the file already has what
        // the session wanted to add.
        EXPECT_EQ(result.document.items.size(), 4U);
        EXPECT_EQ(result.report.carriedCount(), 0);
        EXPECT_FALSE(result.report.keptBoth());
    }
    {
        SCOPED_TRACE("deleted there, edited here: kept as edited here");
        Side there;
        Side here;
        there.remove(alphaID);
        here.change(alphaID, [](VaultItem& item) { item.notes = "mine"; });
        const auto result =
            VaultDocumentMerge::merge(there.document, here.document, here.changes, " (my version)", random);
        ASSERT_EQ(result.document.items.size(), 3U);
        // At the front, so the item returns to the place it had and is not appended.
        EXPECT_EQ(result.document.items.front().notes, "mine");
        EXPECT_EQ(titles(result.report.keptChangedHereItems), std::vector<std::string>{"Alpha"});
        EXPECT_TRUE(result.changes.holds(alphaID));
        // Held with no base item, because the file no longer has Alpha and it has to be written as
        // an item new to that file.
        EXPECT_EQ(result.changes.baseItem(alphaID), nullptr);
    }
    {
        SCOPED_TRACE("deleted on both sides, and a change here undone again");
        Side there;
        Side here;
        there.remove(alphaID);
        here.remove(alphaID);
        here.change(bravoID, [](VaultItem& item) { item.isFavorite = true; });
        // Brings Bravo back to its starting content, so it must count as untouched here. Otherwise
        // the file's new password would be met as a conflict.
        here.change(bravoID, [](VaultItem& item) { item.isFavorite = false; });
        there.change(bravoID, [](VaultItem& item) { item.password = "theirs"; });
        const auto result =
            VaultDocumentMerge::merge(there.document, here.document, here.changes, " (my version)", random);
        // Compares the whole document, so a deletion made on both sides and an undone mark must
        // leave no trace in any field.
        EXPECT_EQ(result.document, there.document);
        EXPECT_FALSE(result.report.keptBoth());
    }
    {
        SCOPED_TRACE("the same edit on both sides is one item");
        Side there;
        Side here;
        there.change(alphaID, [](VaultItem& item) { item.password = "same"; });
        here.change(alphaID, [](VaultItem& item) { item.password = "same"; });
        const auto result =
            VaultDocumentMerge::merge(there.document, here.document, here.changes, " (my version)", random);
        // Equal results need no copy: a conflict takes different content, not merely a change on
        // both sides.
        EXPECT_EQ(result.document.items.size(), 3U);
        EXPECT_FALSE(result.report.keptBoth());
    }
    {
        SCOPED_TRACE("a folder removed here that the file had already removed, and one the file added back");
        Side there;
        Side here;
        there.changeFolders([](std::vector<std::string>& folders) {
            std::erase(folders, "Work");
            folders.push_back("Later");
        });
        here.changeFolders([](std::vector<std::string>& folders) {
            std::erase(folders, "Work");
            folders.push_back("Later");
        });
        const auto result =
            VaultDocumentMerge::merge(there.document, here.document, here.changes, " (my version)", random);
        // "Later" was added on both sides and appears once. The result equals the file's list, so
        // no folder change remains to be written.
        EXPECT_EQ(result.document.folders, (std::vector<std::string>{"Personal", "Finance", "Later"}));
        EXPECT_FALSE(result.changes.baseFolders().has_value());
    }
}

// sameContent tells an edit from a mere mark or trash move, and that decides whether an item is
// kept twice or survives a deletion.
TEST(VaultDocumentMergeTest, ContentComparesEveryStoredFieldButTheMarkTheTrashAndTheUpdateTime)
{
    const VaultItem full = fullItem();
    VaultItem flags = full;
    // Flipped and not set, so the two items differ in the mark whatever fullItem starts with.
    flags.isFavorite = !flags.isFavorite;
    flags.deletedAt.reset();
    flags.updatedAt = date("2030-01-01T00:00:00Z");
    EXPECT_TRUE(VaultDocumentMerge::sameContent(full, flags));

    // Canonically equal texts are the same content, as the item's own equality has it.
    VaultItem composed = full;
    VaultItem decomposed = full;
    // One letter written as a single code point and as a letter with a combining accent: 5 bytes
    // against 6 in UTF-8, so a plain byte comparison would see an edit.
    composed.title = "Caf\u00e9";
    decomposed.title = "Cafe\u0301";
    EXPECT_TRUE(VaultDocumentMerge::sameContent(composed, decomposed));

    // An entry proves something only if it really changes fullItem. Clearing the attachments needs
    // an item that has some, and the port and environment must not already have these values.
    const std::vector<std::pair<const char*, std::function<void(VaultItem&)>>> edits = {
        {"notes", [](VaultItem& i) { i.notes += "!"; }},
        {"card number", [](VaultItem& i) { i.card.edit().number += "1"; }},
        {"database port", [](VaultItem& i) { i.database.edit().port = 5; }},
        {"tags", [](VaultItem& i) { i.tags.push_back("c"); }},
        {"attachments", [](VaultItem& i) { i.attachments.clear(); }},
        {"password history", [](VaultItem& i) { i.passwordHistory.clear(); }},
        {"environment", [](VaultItem& i) { i.environment = SecretEnvironment::production; }},
        {"password changed", [](VaultItem& i) { i.passwordChangedAt = date("2030-01-01T00:00:00Z"); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Starts from a fresh copy, so a difference left by an earlier entry cannot hide a field
        // that is not compared.
        VaultItem edited = full;
        edit(edited);
        EXPECT_FALSE(VaultDocumentMerge::sameContent(full, edited));
    }
}

// Hashing by id keeps the merge linear: a quadratic walk of 100,000 items on each side would not end within the
// test's time.
TEST(VaultDocumentMergeTest, ALargeVaultWithManyChangesOnBothSidesMergesWhole)
{
    constexpr std::size_t count = 100'000;
    VaultDocument base;
    base.items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        VaultItem item;
        VornUUID::Bytes bytes{};
        for (std::size_t b = 0; b < 8; ++b) {
            // Spreads the index over the first eight bytes, lowest first, which gives unique and
            // repeatable ids. Index 300 gives 44, 1 and then zeros.
            bytes[b] = static_cast<std::uint8_t>(i >> (8 * b));
        }
        item.id = VornUUID(bytes);
        item.title = "item " + std::to_string(i);
        base.items.push_back(std::move(item));
    }
    VaultDocument there = base;
    VaultDocument here = base;
    VaultDocumentChanges changes;
    for (std::size_t i = 0; i < count; i += 2) {
        // Recorded before the edit on the next line, because the second argument is the item as
        // the session found it. Recorded afterwards, "mine" would pass for the starting content
        // and the edit would be lost.
        changes.recordItem(here.items[i].id, &here.items[i]);
        here.items[i].notes = "mine";
    }
    for (std::size_t i = 0; i < count; i += 3) {
        // Not recorded anywhere: the merge must find the file's edits by comparing the file with
        // the base items recorded above.
        there.items[i].password = "theirs";
    }
    // The system's random source, as this merge needs thousands of distinct new ids for its
    // copies.
    const auto result = VaultDocumentMerge::merge(there, here, changes, " (my version)", systemRandom());
    std::unordered_set<VornUUID> ids;
    for (const VaultItem& item : result.document.items) {
        EXPECT_TRUE(ids.insert(item.id).second);
    }
    // Every sixth item both changed: kept twice.
    const std::size_t both = (count + 5) / 6;
    EXPECT_EQ(result.document.items.size(), count + both);
    EXPECT_EQ(result.report.keptBothItems.size(), both);
    // The session edited 50,000 items and 16,667 of those were kept twice, which leaves 33,333. An
    // item in conflict is not also counted as edited.
    EXPECT_EQ(static_cast<std::size_t>(result.report.itemsEdited), count / 2 - both);
}

// A file that changes again before the merged document is written: the merge's own record of what it still has
// to write carries the session's change onto the newer file, and the file's earlier change is not taken as the
// session's.
TEST(VaultDocumentMergeTest, AMergeRunsAgainOntoAFileThatChangedOnceMore)
{
    Side here;
    here.change(alphaID, [](VaultItem& item) { item.password = "mine"; });
    here.change(charlieID, [](VaultItem& item) { item.isFavorite = true; });
    Side there;
    there.change(bravoID, [](VaultItem& item) { item.password = "theirs first"; });
    FakeRandomSource random({0x21});
    VaultDocumentMerge::Result first =
        VaultDocumentMerge::merge(there.document, here.document, here.changes, " (my version)", random);
    // The merged Bravo equals the file's, so there is nothing of it to write. If it were held, the
    // next merge would treat "theirs first" as the session's own edit.
    EXPECT_FALSE(first.changes.holds(bravoID));

    // The same side is edited further, so it now stands for the newer file.
    there.change(bravoID, [](VaultItem& item) { item.password = "theirs second"; });
    there.change(alphaID, [](VaultItem& item) { item.password = "theirs too"; });
    // The first result takes the session's place, with its document and its changes together.
    // here.changes would not fit, since it describes the session before the file's first change
    // was taken in.
    const VaultDocumentMerge::Result second =
        VaultDocumentMerge::merge(there.document, first.document, first.changes, " (my version)", random);
    std::vector<std::pair<std::string, std::string>> items;
    for (const VaultItem& item : second.document.items) {
        items.emplace_back(item.title, item.password);
    }
    // Bravo has one version, as "theirs first" was the file's own and gives way. Alpha was free of
    // conflict in the first merge and is kept twice now that the file edited it too.
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"Alpha", "theirs too"},
                                                                      {"Alpha (my version)", "mine"},
                                                                      {"Bravo", "theirs second"},
                                                                      {"Charlie", "Charlie-password"}}));
    EXPECT_TRUE(second.document.items[3].isFavorite);
    EXPECT_EQ(titles(second.report.keptBothItems), std::vector<std::string>{"Alpha"});
    // Counted against the newer file, which still lacks the mark, so it shows up again in the
    // second report.
    EXPECT_EQ(second.report.favoritesChanged, 1);
}

// An item one side deleted for good stays deleted where the other side only touched it: left as it was, or only
// marked or moved to or from the trash. What it holds changed, it is kept as changed.
TEST(VaultDocumentMergeTest, ADeletionForGoodOutweighsAMarkOrATrashMoveOnTheOtherSide)
{
    struct Case {
        const char* name;
        // Applied to the side that does not delete Alpha, so one entry serves both directions.
        std::function<void(Side&)> touch;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"touched and left as it was", [](Side& side) { side.change(alphaID, [](VaultItem&) {}); }, false},
        {"marked and unmarked again",
         [](Side& side) {
             side.change(alphaID, [](VaultItem& item) { item.isFavorite = true; });
             side.change(alphaID, [](VaultItem& item) { item.isFavorite = false; });
         },
         false},
        {"marked a favourite", [](Side& side) { side.change(alphaID, [](VaultItem& item) { item.isFavorite = true; }); },
         false},
        {"moved to the trash",
         [](Side& side) {
             side.change(alphaID, [](VaultItem& item) { item.deletedAt = date("2026-02-01T00:00:00Z"); });
         },
         false},
        {"edited", [](Side& side) { side.change(alphaID, [](VaultItem& item) { item.notes = "kept"; }); }, true},
    };
    for (const Case& c : cases) {
        // The outcome must not depend on which side deletes; five cases in two directions make ten
        // merges.
        for (const bool deletedOnDisk : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (deletedOnDisk ? ", deleted in the file" : ", deleted here"));
            Side there;
            Side here;
            if (deletedOnDisk) {
                there.remove(alphaID);
                c.touch(here);
            } else {
                c.touch(there);
                here.remove(alphaID);
            }
            FakeRandomSource random({0x33});
            const auto result =
                VaultDocumentMerge::merge(there.document, here.document, here.changes, " (my version)", random);
            // Searches by id, so an edited item has to survive as itself and not as a copy under a
            // new id.
            const bool present = std::any_of(result.document.items.begin(), result.document.items.end(),
                                             [](const VaultItem& item) { return item.id == alphaID; });
            EXPECT_EQ(present, c.kept);
            // Rules out an extra copy as well: 3 when Alpha is kept, 2 when only Bravo and Charlie
            // remain.
            EXPECT_EQ(result.document.items.size(), c.kept ? 3U : 2U);
        }
    }
}
