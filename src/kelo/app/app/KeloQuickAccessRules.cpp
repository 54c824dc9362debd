/*
 * Decides what the quick-access surfaces list, highlight, copy and say, from arguments alone and
 * with no state kept between calls. Search results are copies of the document's items, so they
 * stay usable after the document changes. Both searches trim the query first, so a blank one
 * counts as no query: the panel then lists recent items, while the popover lists nothing.
 */
#include "kelo/app/app/KeloQuickAccessRules.h"

#include <algorithm>

#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornPlainText.h"

namespace KeloQuickAccessRules {

std::string trimmedQuery(std::string_view query)
{
    return std::string(VornPlainText::trimWhitespaceAndNewlines(query));
}

bool hasTOTP(const VaultItem& item)
{
    return !VornPlainText::trimWhitespaceAndNewlines(item.totpURI).empty();
}

std::vector<VaultItem> quickSearchResults(const VaultDocument& document, std::string_view query)
{
    std::vector<VaultItem> live;
    for (const VaultItem& item : document.items) {
        if (!item.isTrashed())
            live.push_back(item);
    }
    const std::string trimmed = trimmedQuery(query);
    if (trimmed.empty()) {
        // Favourites come first whatever their age: one updated last year precedes an ordinary
        // item updated today. The stable sort keeps items that tie on both keys in stored order.
        std::stable_sort(live.begin(), live.end(), [](const VaultItem& a, const VaultItem& b) {
            if (a.isFavorite != b.isFavorite)
                return a.isFavorite;
            return a.updatedAt > b.updatedAt;
        });
        // The check keeps resize from padding a shorter list with blank items.
        if (live.size() > quickSearchRecentLimit)
            live.resize(quickSearchRecentLimit);
        return live;
    }
    std::vector<VaultItem> matches;
    for (VaultItem& item : live) {
        if (matches.size() == quickSearchMatchLimit)
            break;
        // Moving is fine here, as `live` is a local copy and each item is visited once.
        if (item.matches(trimmed))
            matches.push_back(std::move(item));
    }
    return matches;
}

std::optional<std::size_t> highlightedIndex(int selectedIndex, std::size_t count)
{
    if (count == 0)
        return std::nullopt;
    // Clamps a selection left over from a longer list: with 3 rows, 7 highlights row 2 and -1
    // highlights row 0.
    if (selectedIndex <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(selectedIndex), count - 1);
}

int movedSelection(int selectedIndex, int delta, std::size_t count)
{
    if (count == 0)
        return selectedIndex;
    // Signed arithmetic is needed because the remainder can be negative, and the wider type keeps
    // the sum from overflowing. Up from row 0 of 5 gives -1 % 5 = -1, and adding 5 selects row 4.
    const long long n = static_cast<long long>(count);
    long long next = (static_cast<long long>(selectedIndex) + delta) % n;
    if (next < 0)
        next += n;
    return static_cast<int>(next);
}

QuickCopy quickCopyChoice(const VaultItem& item, bool optionHeld, bool shiftHeld)
{
    // Option wins when both modifiers are held. A modifier whose field is missing falls through,
    // so both keys on an item without a one-time code copy the username, or the secret if that is
    // empty too.
    if (optionHeld && hasTOTP(item))
        return QuickCopy::totp;
    if (shiftHeld && !item.username.empty())
        return QuickCopy::username;
    return QuickCopy::secret;
}

std::vector<VaultItem> popoverResults(const VaultDocument& document, std::string_view query)
{
    const std::string trimmed = trimmedQuery(query);
    std::vector<VaultItem> results;
    if (trimmed.empty())
        return results;
    for (const VaultItem& item : document.items) {
        if (results.size() == popoverResultLimit)
            break;
        if (!item.isTrashed() && item.matches(trimmed))
            results.push_back(item);
    }
    return results;
}

std::vector<VaultItem> popoverFavourites(const KeloItemList& favoriteTOTPItems)
{
    // Caps the range so the end iterator stays inside the list: 2 favourites give 2 rows, 9 give
    // 4.
    const std::size_t count = std::min(favoriteTOTPItems.size(), popoverFavouriteLimit);
    return {favoriteTOTPItems.begin(), favoriteTOTPItems.begin() + static_cast<std::ptrdiff_t>(count)};
}

PasswordGeneratorOptions quickGeneratorOptions()
{
    return PasswordGeneratorOptions(22, true, true, true, true, true);
}

std::string statusTitle(const std::optional<int>& remainingSeconds)
{
    if (!remainingSeconds.has_value())
        return {};
    return " " + VornPlainText::decimal(*remainingSeconds) + "s";
}

std::string statusTooltip(bool isUnlocked, std::size_t itemCount, VornLanguage language)
{
    const std::string count = VornPlainText::decimal(itemCount);
    const std::string state = isUnlocked
        ? vornText("Unlocked · " + count + " items", "Açık · " + count + " öğe", language)
        : vornText("Locked (AES-256-GCM)", "Kilitli (AES-256-GCM)", language);
    return "VornKelo · " + state;
}

} // namespace KeloQuickAccessRules
