#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/app/viewmodels/KeloItemList.h"
#include "kelo/core/crypto/PasswordGeneratorOptions.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/language/VornLanguage.h"

// What the quick-access surfaces (the quick-search panel, the tray popover and the tray icon) show and do,
// as plain functions of the view model's state, so the widgets stay thin and the rules are tested alone.
namespace KeloQuickAccessRules {

// The quick-search panel: at most this many rows without a query (favourites first, newest first) and with one
// (stored order).
inline constexpr std::size_t quickSearchRecentLimit = 12;
inline constexpr std::size_t quickSearchMatchLimit = 15;
// The tray popover's search results and live one-time codes.
inline constexpr std::size_t popoverResultLimit = 6;
inline constexpr std::size_t popoverFavouriteLimit = 4;

// Trimmed of white space and line breaks at both ends.
[[nodiscard]] std::string trimmedQuery(std::string_view query);
// True when the item's one-time-code setup is more than blanks.
[[nodiscard]] bool hasTOTP(const VaultItem& item);

[[nodiscard]] std::vector<VaultItem> quickSearchResults(const VaultDocument& document, std::string_view query);
// The row that is highlighted for a stored selection among `count` rows; nothing without rows.
[[nodiscard]] std::optional<std::size_t> highlightedIndex(int selectedIndex, std::size_t count);
// Up from the first row wraps to the last and down from the last to the first; no rows, no change.
[[nodiscard]] int movedSelection(int selectedIndex, int delta, std::size_t count);

// What Return copies from the highlighted row, by the modifiers held.
enum class QuickCopy { totp, username, secret };
[[nodiscard]] QuickCopy quickCopyChoice(const VaultItem& item, bool optionHeld, bool shiftHeld);

// Empty for a blank query; otherwise live matches in stored order, at most six.
[[nodiscard]] std::vector<VaultItem> popoverResults(const VaultDocument& document, std::string_view query);
[[nodiscard]] std::vector<VaultItem> popoverFavourites(const KeloItemList& favoriteTOTPItems);

// The tray's "generate and copy": 22 characters of every class, no look-alikes.
[[nodiscard]] PasswordGeneratorOptions quickGeneratorOptions();

// The tray icon's title while the clipboard counts down (" 10s"), empty otherwise.
[[nodiscard]] std::string statusTitle(const std::optional<int>& remainingSeconds);
// "VornKelo · Unlocked · 4 items" counts every item, trashed ones too.
[[nodiscard]] std::string statusTooltip(bool isUnlocked, std::size_t itemCount, VornLanguage language);

} // namespace KeloQuickAccessRules
