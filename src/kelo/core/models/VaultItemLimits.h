#pragma once

#include <cstddef>
#include <string>

// What the program's writers let items hold, in one place: the imports' caps and the vault reader's budget both
// follow from here, so a document one writes is never one the other refuses.
namespace VaultItemLimits {

// Items one import adds.
inline constexpr std::size_t maxImportItems = 100'000;
// Parts of one list (tags, custom fields, sections) that an import keeps of one record; more are left out with a
// notice. The editor sets no such cap, so the reader's budget must not depend on one.
inline constexpr std::size_t maxImportedParts = 1000;

// The fewest bytes the vault's writer spends on one element of a list of texts (a tag, a folder): `""` and the
// comma or bracket after it. Every record is written with all its keys, so no record keeps more memory per byte of
// its text than such a list does, a string object per three bytes.
inline constexpr std::size_t shortestListedTextBytes = 3;
// Memory a decoded vault may keep per byte of its text: what the costliest list a writer can produce keeps.
inline constexpr std::size_t keptPerTextByte =
    (sizeof(std::string) + shortestListedTextBytes - 1) / shortestListedTextBytes;

} // namespace VaultItemLimits
