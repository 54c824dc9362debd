#pragma once

#include <cstddef>
#include <optional>
#include <string>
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

// The same passes over items handed over one at a time in vault order, as a vault is decoded: it keeps only the
// best hit so far, so the vault's items never all have to be in memory at once.
class Finder {
public:
    explicit Finder(std::string_view query);
    // Looks at the next candidate; true when it is the best hit so far (it is then kept as a copy).
    bool offer(const VaultItem& item);
    // The item `findItem` would give for the candidates offered so far.
    [[nodiscard]] const std::optional<VaultItem>& found() const noexcept { return m_best; }

private:
    std::string m_query;
    std::string m_lowered;
    std::size_t m_bestPass;
    std::optional<VaultItem> m_best;
};

// The items not in the trash, in vault order; with `kind`, only items of that kind.
[[nodiscard]] std::vector<const VaultItem*> untrashedItems(const std::vector<VaultItem>& items,
                                                           std::optional<VaultItemKind> kind = std::nullopt);

} // namespace ItemLookup
