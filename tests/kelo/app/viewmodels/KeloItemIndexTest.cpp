#include "kelo/app/viewmodels/KeloItemIndex.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloSortMode.h"

namespace {

using namespace std::chrono_literals;

std::vector<VaultItem> someItems()
{
    ManualClock clock;
    std::vector<VaultItem> items;
    for (const char* title : {"Mail", "Bank", "Çarşı", "Zeta", "alpha", "Straße"}) {
        clock.advance(1min);
        VaultItem item =
            VaultItem::makeNew(VaultItemKind::login, title, SecretEnvironment::personal, clock, systemRandom());
        if (items.size() % 2 == 0) {
            item.totpURI = "otpauth://totp/ACME:ada?secret=JBSWY3DPEHPK3PXP";
        }
        items.push_back(std::move(item));
    }
    items[3].isFavorite = true;
    return items;
}

// The list reads an item's folded search text, whether its row shows a live code and the order of every sort mode
// from the index: after any change of one item, each is what an index made anew for the items gives.
void expectSameAsMadeAnew(KeloItemIndex& index, const std::vector<VaultItem>& items)
{
    KeloItemIndex fresh;
    fresh.rebuild(items);
    ASSERT_TRUE(index.covers(items));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(index.searchText(i), fresh.searchText(i)) << "item " << i << " (" << items[i].title << ")";
        EXPECT_EQ(index.showsCode(i), fresh.showsCode(i)) << "item " << i << " (" << items[i].title << ")";
    }
    for (const KeloSortMode mode : KeloSortModes::allCases) {
        EXPECT_EQ(index.order(items, mode), fresh.order(items, mode)) << KeloSortModes::rawValue(mode);
    }
}

TEST(KeloItemIndexTest, AfterEachKindOfChangeOfOneItemTheIndexIsWhatMakingItAnewGives)
{
    const auto retitle = [](VaultItem& item) {
        item.title = "Renamed Ünal";
        item.updatedAt += 1h;
    };
    const struct {
        const char* name;
        // Changes the items; returns the id of the one item it changed.
        std::function<VornUUID(std::vector<VaultItem>&)> change;
    } changes[] = {
        {"edited where it lies",
         [&](std::vector<VaultItem>& items) {
             retitle(items[2]);
             return items[2].id;
         }},
        {"trashed", [](std::vector<VaultItem>& items) {
             items[0].deletedAt = items[0].updatedAt;
             return items[0].id;
         }},
        {"added first",
         [](std::vector<VaultItem>& items) {
             VaultItem added = items[1];
             added.id = VornUUID::random();
             added.title = "Added";
             items.insert(items.begin(), added);
             return added.id;
         }},
        {"removed",
         [](std::vector<VaultItem>& items) {
             const VornUUID id = items[4].id;
             items.erase(items.begin() + 4);
             return id;
         }},
        {"edited and moved to the front",
         [&](std::vector<VaultItem>& items) {
             VaultItem moved = items[4];
             retitle(moved);
             items.erase(items.begin() + 4);
             items.insert(items.begin(), moved);
             return moved.id;
         }},
        {"edited and moved to the end",
         [&](std::vector<VaultItem>& items) {
             VaultItem moved = items[1];
             retitle(moved);
             items.erase(items.begin() + 1);
             items.push_back(moved);
             return moved.id;
         }},
        {"edited, its id twice in the document",
         [&](std::vector<VaultItem>& items) {
             items[5].id = items[1].id;
             retitle(items[1]);
             return items[1].id;
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        std::vector<VaultItem> items = someItems();
        if (std::string(change.name).find("twice") != std::string::npos) {
            // The document came with the id twice; the index was made for it so.
            items[5].id = items[1].id;
        }
        KeloItemIndex index;
        index.rebuild(items);
        for (const KeloSortMode mode : KeloSortModes::allCases) {
            (void)index.order(items, mode); // orders made before the change are kept and moved
        }
        const VornUUID changed = change.change(items);
        index.update(items, changed);
        expectSameAsMadeAnew(index, items);
    }
}

} // namespace

// What `matching` answers is what testing every search text gives, whatever queries came before it and whatever
// changed since: a query typed on narrows the kept answer, an erased key takes its query's answer back, and a
// change of an item drops every kept answer.
TEST(KeloItemIndexTest, MatchesAreWhatTestingEverySearchTextGivesAfterAnyQueriesAndChanges)
{
    std::vector<VaultItem> items = someItems();
    KeloItemIndex index;
    index.rebuild(items);
    const auto expectEveryTextTested = [&](const std::string& query, const std::string& step) {
        const KeloItemIndex::Matches& matches = index.matching(VaultItem::foldedSearchQuery(query));
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(KeloItemIndex::holds(matches, i), items[i].matches(query))
                << step << ": \"" << query << "\", item " << i << " (" << items[i].title << ")";
        }
    };
    const std::vector<std::string> typed = {"a", "al", "alp", "alp ", "alp m", "alp", "al", "a", "z", "ze", "m",
                                            "ma", "ma b", "b ma", "çar", "STRASSE", "a"};
    for (const std::string& query : typed) {
        expectEveryTextTested(query, "typed");
    }

    // An edit where the item lies, an item added and an item removed: none of the answers kept may stand.
    items[1].title = "Zebra";
    index.update(items, items[1].id);
    for (const std::string& query : typed) {
        expectEveryTextTested(query, "after an edit");
    }
    ManualClock clock;
    items.push_back(VaultItem::makeNew(VaultItemKind::login, "alpine", SecretEnvironment::personal, clock, systemRandom()));
    index.update(items, items.back().id);
    for (const std::string& query : typed) {
        expectEveryTextTested(query, "after an addition");
    }
    const VornUUID removed = items.front().id;
    items.erase(items.begin());
    index.update(items, removed);
    for (const std::string& query : typed) {
        expectEveryTextTested(query, "after a removal");
    }
    items[0].title = "alphabet";
    index.rebuild(items);
    for (const std::string& query : typed) {
        expectEveryTextTested(query, "after a rebuild");
    }
}

// A key typed on reads only the texts the query before it matched, and a query seen before reads none.
TEST(KeloItemIndexTest, AQueryTypedOnReadsOnlyTheMatchesOfTheQueryBefore)
{
    std::vector<VaultItem> items;
    ManualClock clock;
    for (int i = 0; i < 200; ++i) {
        const std::string title = (i % 10 == 0 ? "cloud " : "other ") + std::to_string(i);
        items.push_back(VaultItem::makeNew(VaultItemKind::login, title, SecretEnvironment::personal, clock, systemRandom()));
    }
    KeloItemIndex index;
    index.rebuild(items);
    (void)index.matching("clo");
    EXPECT_EQ(index.searchedTextCount(), 200);
    (void)index.matching("clou");
    EXPECT_EQ(index.searchedTextCount(), 200 + 20);
    (void)index.matching("clo");
    EXPECT_EQ(index.searchedTextCount(), 220);
}
