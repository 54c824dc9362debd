/*
 * Ranks items against a query by the earliest pass they satisfy and keeps the best one. `Finder`
 * holds that state between offers, so one walk over the items gives the same answer as four;
 * `findItem` runs it over a ready list of pointers.
 */
#include "kelo/cli/ItemLookup.h"

#include <string>

#include "vornkit/utilities/VornUnicodeText.h"

namespace ItemLookup {

namespace {

// Passes are numbered 0 to 3, so a best pass of 4 means no hit yet.
constexpr std::size_t passCount = 4;

// Composing after lower-casing makes an accented letter equal to its base letter plus combining
// accent.
std::string loweredText(std::string_view text)
{
    return VornUnicodeText::nfc(VornUnicodeText::lowercased(text));
}

} // namespace

Finder::Finder(std::string_view query) : m_query(query), m_lowered(loweredText(query)), m_bestPass(passCount) {}

bool Finder::offer(const VaultItem& item)
{
    // Only a pass before the best one so far can make this item the better hit; an earlier item wins a tie.
    std::size_t pass = 0;
    if (pass < m_bestPass && !(m_lowered.size() >= minimumIdentifierPrefixLength &&
                               item.id.lowercaseString().starts_with(m_lowered))) {
        ++pass;
    }
    if (pass == 1 && pass < m_bestPass) {
        const std::string title = loweredText(item.title);
        if (title != m_lowered) {
            ++pass;
            // With a title hit of pass 2 already kept, an unequal title stops here: it could only
            // tie.
            if (pass < m_bestPass && title.find(m_lowered) == std::string::npos) {
                ++pass;
            }
        }
    }
    if (pass == 3 && pass < m_bestPass && !item.matches(m_query)) {
        ++pass;
    }
    if (pass >= m_bestPass) {
        return false;
    }
    m_bestPass = pass;
    m_best = item;
    return true;
}

const VaultItem* findItem(std::string_view query, const std::vector<const VaultItem*>& candidates)
{
    Finder finder(query);
    const VaultItem* best = nullptr;
    for (const VaultItem* item : candidates) {
        if (finder.offer(*item)) {
            // Points at the caller's item, since the finder's own copy ends with this function.
            best = item;
        }
    }
    return best;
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
