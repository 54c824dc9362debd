#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultItem.h"
#include "kelo/core/models/VaultItemKind.h"

// How `get` and `run` turn the user's words into one item.
namespace ItemLookup {

// An identifier prefix selects an item only from this many characters on, the length `list` prints: a short
// word such as "fb" or "cafe" is a title far more often than the start of some item's identifier.
inline constexpr std::size_t minimumIdentifierPrefixLength = 8;

// Four passes over the candidates in their order, the first hit wins: identifier prefix (lower-cased query of
// at least `minimumIdentifierPrefixLength` characters), title equal ignoring case, title containing the query
// ignoring case, then VaultItem::matches with the query as given. Nothing when no pass finds an item.
[[nodiscard]] const VaultItem* findItem(std::string_view query, const std::vector<const VaultItem*>& candidates);

// The items not in the trash, in vault order; with `kind`, only items of that kind.
[[nodiscard]] std::vector<const VaultItem*> untrashedItems(const std::vector<VaultItem>& items,
                                                           std::optional<VaultItemKind> kind = std::nullopt);

} // namespace ItemLookup
