/*
 * Checks the rules behind quick search and the tray popover on documents built in memory, with no
 * window or clipboard. The rules choose which items are listed and in what order, how the
 * selection moves, what Return copies and what the status texts say. Quick search and the popover
 * differ in their limits and in how they treat a blank query, so they are tested apart.
 */
#include "kelo/app/app/KeloQuickAccessRules.h"

#include <gtest/gtest.h>

namespace {

// Dates are offsets from one fixed second, so a larger updatedSeconds means a newer item and the
// order does not depend on the clock.
VaultItem rulesItem(const std::string& title, int updatedSeconds, bool favourite = false, bool trashed = false)
{
    VaultItem item;
    item.id = VornUUID::random();
    item.title = title;
    item.password = "secret-" + title;
    item.updatedAt = VaultItem::Date(std::chrono::seconds(1'700'000'000 + updatedSeconds));
    item.isFavorite = favourite;
    if (trashed)
        item.deletedAt = item.updatedAt;
    return item;
}

std::vector<std::string> rulesTitles(const std::vector<VaultItem>& items)
{
    std::vector<std::string> titles;
    for (const VaultItem& item : items)
        titles.push_back(item.title);
    return titles;
}

TEST(KeloQuickAccessRulesTest, EmptyQueryListsTwelveNewestWithFavouritesFirst)
{
    VaultDocument document;
    for (int i = 0; i < 20; ++i)
        document.items.push_back(rulesItem("item" + std::to_string(i), i));
    // A query of nothing but whitespace counts as empty. Of the dates 0 to 19 the twelve newest
    // are 19 down to 8, hence the first and last titles.
    auto results = KeloQuickAccessRules::quickSearchResults(document, "  \n");
    ASSERT_EQ(results.size(), 12u);
    EXPECT_EQ(results.front().title, "item19");
    EXPECT_EQ(results.back().title, "item8");

    // item0 is the oldest and was cut from the list above; as a favourite it must lead, with the
    // newest of the others right behind it.
    document.items[0].isFavorite = true;
    results = KeloQuickAccessRules::quickSearchResults(document, "");
    EXPECT_EQ(results.front().title, "item0");
    EXPECT_EQ(results[1].title, "item19");
}

TEST(KeloQuickAccessRulesTest, EqualDatesKeepStoredOrder)
{
    VaultDocument document;
    // With equal dates, "b", "a", "c" comes out unchanged only if the sort is stable and does not
    // fall back on titles.
    document.items = {rulesItem("b", 5), rulesItem("a", 5), rulesItem("c", 5)};
    EXPECT_EQ(rulesTitles(KeloQuickAccessRules::quickSearchResults(document, "")),
              (std::vector<std::string> {"b", "a", "c"}));
}

TEST(KeloQuickAccessRulesTest, QueryKeepsFifteenMatchesInStoredOrderAndNeverTrash)
{
    VaultDocument document;
    // Matching, favourite and newer than the other matches, this item would show up at once if
    // trash were let through.
    document.items.push_back(rulesItem("prod-trashed", 99, true, true));
    for (int i = 0; i < 30; ++i)
        document.items.push_back(rulesItem("prod-" + std::to_string(i), 30 - i, i == 20));
    document.items.push_back(rulesItem("staging", 100));
    // The spaces around the query are ignored. prod-20 is a favourite and would lead under an
    // empty query, yet here the list runs from prod-0 to prod-14.
    const auto results = KeloQuickAccessRules::quickSearchResults(document, " prod ");
    ASSERT_EQ(results.size(), 15u);
    EXPECT_EQ(results.front().title, "prod-0");
    EXPECT_EQ(results.back().title, "prod-14");
    for (const VaultItem& item : results)
        EXPECT_FALSE(item.isTrashed());
    EXPECT_TRUE(KeloQuickAccessRules::quickSearchResults(document, "trashed").empty());
}

TEST(KeloQuickAccessRulesTest, SelectionWrapsAndClampsToTheRows)
{
    struct Case {
        int selected;
        int delta;
        std::size_t count;
        int moved;
    };
    // The step is added before wrapping: 9 + 1 over 3 rows gives 10 mod 3 = 1, where clamping 9 to
    // 2 first would give 0. With no rows the selection comes back unchanged, which also avoids
    // dividing by zero.
    const Case cases[] = {{0, -1, 5, 4}, {4, 1, 5, 0}, {2, 1, 5, 3}, {0, -1, 0, 0}, {3, 1, 0, 3}, {9, 1, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + "+" + std::to_string(c.delta) + " of " + std::to_string(c.count));
        EXPECT_EQ(KeloQuickAccessRules::movedSelection(c.selected, c.delta, c.count), c.moved);
    }
    // Unlike a move, the highlight clamps: 7 of 3 rows lands on the last index, 2, and -2 on the
    // first. No rows means no highlight.
    EXPECT_EQ(KeloQuickAccessRules::highlightedIndex(7, 3), std::optional<std::size_t>(2));
    EXPECT_EQ(KeloQuickAccessRules::highlightedIndex(-2, 3), std::optional<std::size_t>(0));
    EXPECT_EQ(KeloQuickAccessRules::highlightedIndex(0, 0), std::nullopt);
}

TEST(KeloQuickAccessRulesTest, ReturnCopiesByModifiers)
{
    using KeloQuickAccessRules::QuickCopy;
    VaultItem full = rulesItem("full", 0);
    full.username = "ada";
    full.totpURI = "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV";
    VaultItem blankTOTP = full;
    blankTOTP.totpURI = "  \n";
    VaultItem bare = rulesItem("bare", 0);
    struct Case {
        const char* name;
        // A reference, so the items must outlive the table of cases.
        const VaultItem& item;
        bool option;
        bool shift;
        QuickCopy expected;
    };
    // Option is looked at first, then shift, then the secret. A modifier whose field is blank is
    // passed over, so option with shift on an item without a code yields the username.
    const Case cases[] = {
        {"plain", full, false, false, QuickCopy::secret},
        {"shift", full, false, true, QuickCopy::username},
        {"option", full, true, false, QuickCopy::totp},
        {"option and shift", full, true, true, QuickCopy::totp},
        {"option without code falls to shift", blankTOTP, true, true, QuickCopy::username},
        {"option without code", blankTOTP, true, false, QuickCopy::secret},
        {"shift without user", bare, false, true, QuickCopy::secret},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeloQuickAccessRules::quickCopyChoice(c.item, c.option, c.shift), c.expected);
    }
}

TEST(KeloQuickAccessRulesTest, PopoverShowsSixResultsAndFourFavourites)
{
    VaultDocument document;
    document.items.push_back(rulesItem("mail-trashed", 0, false, true));
    for (int i = 0; i < 10; ++i)
        document.items.push_back(rulesItem("mail-" + std::to_string(i), 10 - i));
    const auto results = KeloQuickAccessRules::popoverResults(document, "mail");
    EXPECT_EQ(rulesTitles(results),
              (std::vector<std::string> {"mail-0", "mail-1", "mail-2", "mail-3", "mail-4", "mail-5"}));
    // A blank query gives the popover no results, where quick search would list the newest items.
    EXPECT_TRUE(KeloQuickAccessRules::popoverResults(document, "   ").empty());
    EXPECT_TRUE(KeloQuickAccessRules::popoverResults(document, "nothing").empty());

    KeloItemList favourites;
    // Starts past the trashed item at index 0 and takes five, one more than the popover shows.
    for (auto item = document.items.begin() + 1; item != document.items.begin() + 6; ++item)
        favourites.push_back(*item);
    EXPECT_EQ(KeloQuickAccessRules::popoverFavourites(favourites).size(), 4u);
    EXPECT_EQ(KeloQuickAccessRules::popoverFavourites({}).size(), 0u);
}

TEST(KeloQuickAccessRulesTest, StatusTitleAndTooltip)
{
    EXPECT_EQ(KeloQuickAccessRules::statusTitle(std::nullopt), "");
    EXPECT_EQ(KeloQuickAccessRules::statusTitle(30), " 30s");
    // Zero seconds left is still a countdown and is shown; only a missing value gives an empty
    // title.
    EXPECT_EQ(KeloQuickAccessRules::statusTitle(0), " 0s");
    EXPECT_EQ(KeloQuickAccessRules::statusTooltip(false, 4, VornLanguage::en), "VornKelo · Locked (AES-256-GCM)");
    EXPECT_EQ(KeloQuickAccessRules::statusTooltip(true, 4, VornLanguage::en), "VornKelo · Unlocked · 4 items");
    EXPECT_EQ(KeloQuickAccessRules::statusTooltip(true, 4, VornLanguage::tr), "VornKelo · Açık · 4 öğe");
}

TEST(KeloQuickAccessRulesTest, QuickGeneratorMakesTwentyTwoCharacters)
{
    const PasswordGeneratorOptions options = KeloQuickAccessRules::quickGeneratorOptions();
    // The tray test in KeloQuickAccessViewsTest expects 22 characters on the clipboard too, so a
    // new length has to be changed in both places.
    EXPECT_EQ(options.length, 22);
    EXPECT_TRUE(options.includeUppercase && options.includeLowercase && options.includeDigits &&
                options.includeSymbols && options.excludeAmbiguous);
}

} // namespace
