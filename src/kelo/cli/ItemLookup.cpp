#include "kelo/cli/ItemLookup.h"

#include <string>

#include "kelo/core/models/UnicodeText.h"

namespace ItemLookup {

const VaultItem* findItem(std::string_view query, const std::vector<const VaultItem*>& candidates)
{
    const std::string lowered = UnicodeText::nfc(UnicodeText::lowercased(query));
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
        titles.push_back(UnicodeText::nfc(UnicodeText::lowercased(item->title)));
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

} // namespace ItemLookup
