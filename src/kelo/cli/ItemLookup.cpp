#include "kelo/cli/ItemLookup.h"

#include <string>

#include "vornkit/utilities/VornUnicodeText.h"

namespace ItemLookup {

const VaultItem* findItem(std::string_view query, const std::vector<const VaultItem*>& candidates)
{
    const std::string lowered = VornUnicodeText::nfc(VornUnicodeText::lowercased(query));
    if (lowered.size() >= minimumIdentifierPrefixLength) {
        for (const VaultItem* item : candidates) {
            if (item->id.lowercaseString().starts_with(lowered)) {
                return item;
            }
        }
    }
    std::vector<std::string> titles;
    titles.reserve(candidates.size());
    for (const VaultItem* item : candidates) {
        titles.push_back(VornUnicodeText::nfc(VornUnicodeText::lowercased(item->title)));
    }
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        if (titles[index] == lowered) {
            return candidates[index];
        }
    }
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        if (titles[index].find(lowered) != std::string::npos) {
            return candidates[index];
        }
    }
    for (const VaultItem* item : candidates) {
        if (item->matches(query)) {
            return item;
        }
    }
    return nullptr;
}

std::vector<const VaultItem*> untrashedItems(const std::vector<VaultItem>& items, std::optional<VaultItemKind> kind)
{
    std::vector<const VaultItem*> candidates;
    for (const VaultItem& item : items) {
        if (!item.isTrashed() && (!kind.has_value() || item.kind == *kind)) {
            candidates.push_back(&item);
        }
    }
    return candidates;
}

} // namespace ItemLookup
