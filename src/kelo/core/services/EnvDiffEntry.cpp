/*
 * Equality of diff entries: the key and both optional values are matched by canonical equivalence,
 * the status exactly.
 */
#include "kelo/core/services/EnvDiffEntry.h"

#include "vornkit/utilities/VornUnicodeText.h"

namespace {

bool sameOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    // An absent value differs from an empty one. Past this check both are present or both absent,
    // so testing `a` alone guards both dereferences.
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || VornUnicodeText::canonicallyEqual(*a, *b);
}

} // namespace

bool EnvDiffEntry::operator==(const EnvDiffEntry& other) const
{
    return VornUnicodeText::canonicallyEqual(key, other.key) && sameOptionalText(vaultValue, other.vaultValue) &&
           sameOptionalText(diskValue, other.diskValue) && status == other.status;
}
