#include "SystemSources.h"
#include "kelo/core/models/VaultDocumentMerge.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ModelTestSupport.h"
#include "VaultDocumentMergeSides.h"

using namespace ModelTest;
using namespace MergeTest;

namespace {

// One run of the session's merge onto the file as it is now, as the studio runs it: the changes as they stand
// against what the earlier runs wrote, the result recorded.
VaultDocumentMerge::Result runMerge(VaultDocumentMerge::Ledger& ledger, const VaultDocument& onDisk, const Side& here,
                                    VornRandomSource& random)
{
    VaultDocumentChanges changes = ledger.rebase(here.changes);
    VaultDocumentMerge::Result result =
        VaultDocumentMerge::merge(onDisk, here.document, changes, " (my version)", random);
    result.report = ledger.record(std::move(changes), here.document, result);
    return result;
}

std::vector<std::pair<std::string, std::string>> titlesAndPasswords(const VaultDocument& document)
{
    std::vector<std::pair<std::string, std::string>> items;
    for (const VaultItem& item : document.items) {
        items.emplace_back(item.title, item.password);
    }
    return items;
}

} // namespace

// The user edits again while the merge runs, and it runs again onto what it wrote: an item changed on both sides
// keeps its one copy, which now holds the latest edit; an item only changed here, or added here, is edited, never
// kept twice; an item added and deleted again is gone; and what both runs carried counts each item once.
TEST(VaultDocumentMergeTest, ARunAgainAfterAnEditCarriesTheLatestEditOntoWhatTheFirstRunWrote)
{
    const VaultItem echo = login("Echo", 5);
    const VaultItem foxtrot = login("Foxtrot", 6);
    Side here;
    here.change(alphaID, [](VaultItem& item) { item.password = "mine 1"; });
    here.change(bravoID, [](VaultItem& item) { item.password = "mine 1"; });
    here.add(echo);
    here.add(foxtrot);
    Side there;
    there.change(alphaID, [](VaultItem& item) { item.password = "theirs"; });
    VornRandomSource& random = systemRandom();
    VaultDocumentMerge::Ledger ledger;
    const VaultDocumentMerge::Result first = runMerge(ledger, there.document, here, random);
    EXPECT_EQ(titles(first.report.keptBothItems), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(first.report.carriedCount(), 4);
    const VaultItem* firstCopy = nullptr;
    for (const VaultItem& item : first.document.items) {
        firstCopy = item.title == "Alpha (my version)" ? &item : firstCopy;
    }
    ASSERT_NE(firstCopy, nullptr);

    // Edited again while it ran; Charlie touched for the first time.
    here.change(alphaID, [](VaultItem& item) { item.password = "mine 2"; });
    here.change(bravoID, [](VaultItem& item) { item.password = "mine 2"; });
    here.change(echo.id, [](VaultItem& item) { item.password = "mine 2"; });
    here.remove(foxtrot.id);
    here.change(charlieID, [](VaultItem& item) { item.isFavorite = true; });
    const VaultDocumentMerge::Result second = runMerge(ledger, first.document, here, random);

    EXPECT_EQ(titlesAndPasswords(second.document),
              (std::vector<std::pair<std::string, std::string>>{{"Echo", "mine 2"},
                                                                {"Alpha", "theirs"},
                                                                {"Alpha (my version)", "mine 2"},
                                                                {"Bravo", "mine 2"},
                                                                {"Charlie", "Charlie-password"}}));
    EXPECT_EQ(second.document.items[2].id, firstCopy->id) << "the copy the first run kept, not another";
    EXPECT_TRUE(second.document.items[4].isFavorite);
    // Alpha, Bravo, Echo, Foxtrot (added, then deleted) and Charlie: each once over both runs.
    EXPECT_EQ(second.report.carriedCount(), 5);
    EXPECT_EQ(titles(second.report.keptBothItems), std::vector<std::string>{"Alpha"});
    EXPECT_TRUE(second.report.keptChangedHereItems.empty());

    // Edited a third time: the same copy again.
    here.change(alphaID, [](VaultItem& item) { item.password = "mine 3"; });
    const VaultDocumentMerge::Result third = runMerge(ledger, second.document, here, random);
    EXPECT_EQ(std::count_if(third.document.items.begin(), third.document.items.end(),
                            [](const VaultItem& item) { return item.title == "Alpha (my version)"; }),
              1);
    EXPECT_EQ(third.document.items[2].password, "mine 3");
    EXPECT_EQ(third.document.items[2].id, firstCopy->id);
    EXPECT_EQ(third.report.carriedCount(), 5);
}

// Where the file stands when the merge runs again decides what the copy kept before becomes.
TEST(VaultDocumentMergeTest, TheCopyKeptBeforeTakesTheLatestEditOnlyWhileTheFileHoldsItAsWritten)
{
    struct Case {
        const char* name;
        // What another program did to the file the first run wrote, before the second run.
        std::function<void(VaultDocument&)> meanwhile;
        bool editedAgain;
        // The session's versions of Alpha beside the file's, by password, in the file's order: a new copy right
        // after the item.
        std::vector<std::string> copies;
        // Whether the latest (the first listed) is in the copy the first run kept.
        bool latestInFirstCopy;
    };
    const auto copyOf = [](auto& document) {
        return std::find_if(document.items.begin(), document.items.end(),
                            [](const VaultItem& item) { return item.title == "Alpha (my version)"; });
    };
    const std::vector<Case> cases = {
        {"not edited again: nothing to carry", [](VaultDocument&) {}, false, {"mine 1"}, true},
        {"edited again", [](VaultDocument&) {}, true, {"mine 2"}, true},
        {"the copy moved before the item",
         [&](VaultDocument& document) { std::rotate(document.items.begin(), copyOf(document), copyOf(document) + 1); },
         true,
         {"mine 2"},
         true},
        {"the copy changed there since: kept, and the latest edit beside it",
         [&](VaultDocument& document) { copyOf(document)->notes = "changed there"; },
         true,
         {"mine 2", "mine 1"},
         false},
        {"the copy deleted there since: the latest edit kept anew",
         [&](VaultDocument& document) { document.items.erase(copyOf(document)); },
         true,
         {"mine 2"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Side here;
        here.change(alphaID, [](VaultItem& item) { item.password = "mine 1"; });
        Side there;
        there.change(alphaID, [](VaultItem& item) { item.password = "theirs"; });
        VaultDocumentMerge::Ledger ledger;
        VornRandomSource& random = systemRandom();
        const VaultDocumentMerge::Result first = runMerge(ledger, there.document, here, random);
        const VornUUID firstCopyID = copyOf(first.document)->id;
        VaultDocument onDisk = first.document;
        c.meanwhile(onDisk);
        if (c.editedAgain) {
            here.change(alphaID, [](VaultItem& item) { item.password = "mine 2"; });
        }
        const VaultDocumentMerge::Result second = runMerge(ledger, onDisk, here, random);
        std::vector<std::string> copies;
        bool latestInFirstCopy = false;
        for (const VaultItem& item : second.document.items) {
            if (item.title == "Alpha (my version)") {
                copies.push_back(item.password);
                latestInFirstCopy = latestInFirstCopy || (item.id == firstCopyID && item.password == c.copies.front());
            } else if (item.id == alphaID) {
                EXPECT_EQ(item.password, "theirs");
            }
        }
        EXPECT_EQ(copies, c.copies);
        EXPECT_EQ(latestInFirstCopy, c.latestInFirstCopy);
        EXPECT_EQ(second.document.items.size(), 3 + c.copies.size());
        if (!c.editedAgain) {
            EXPECT_EQ(second.document, onDisk);
            EXPECT_TRUE(second.changes.isEmpty());
        }
        // One item, whatever the runs did with it.
        EXPECT_EQ(second.report.carriedCount(), 1);
        EXPECT_EQ(titles(second.report.keptBothItems), std::vector<std::string>{"Alpha"});
    }
}
