#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/ImportReport.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"

// Import of the unencrypted JSON export of the Bitwarden password manager.
namespace ImportExportEngine {

// One new item per entry of `items`, in file order: type 3 a payment card, type 2 a secure note, every other
// type a login; a folder's name becomes the item's one tag. Decoding is strict: a required key missing or
// null, or any listed key of the wrong JSON type, fails the whole import with ImportExportError::invalidJSON
// naming the key path. Zero bytes give emptyInput; input above ImportExportError::maxInputBytes inputTooLarge;
// a document whose `encrypted` flag is true gives encryptedExport (its values are cipher strings).
[[nodiscard]] std::vector<VaultItem> importBitwardenJSON(std::span<const std::uint8_t> data,
                                                         const VornClock& clock,
                                                         VornRandomSource& random);
[[nodiscard]] std::vector<VaultItem> importBitwardenJSON(std::string_view data,
                                                         const VornClock& clock,
                                                         VornRandomSource& random);
// The same import, with a notice for every record whose custom fields went beyond ImportReport::maxItemParts: its
// first ones are kept, the rest only checked. The items, their folder tags and the folders are counted against the
// import's budget: past it the import throws tooMuchToKeep naming the record or folder.
[[nodiscard]] ImportReport importBitwardenJSONReport(std::string_view data, const VornClock& clock,
                                                     VornRandomSource& random,
                                                     ImportReport::Allowance allowance = {});

} // namespace ImportExportEngine
