#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/ImportReport.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"

// Import of 1Password exports: a .1pux archive, its export.data document, or a flat document whose root holds
// an `items` list.
namespace ImportExportEngine {

// A file with the extension "json" or "data" (any letter case) is read directly, at most
// ImportExportError::maxInputBytes (read errors are VornPrivateFile::FileError, passed on); anything else is
// taken as a .1pux archive and its export.data member is read through /usr/bin/unzip (see OnePasswordArchive
// for its errors). Blocks while unzip runs. Then as importOnePasswordJSON.
[[nodiscard]] std::vector<VaultItem> importOnePassword1PUX(const std::filesystem::path& file,
                                                           const VornClock& clock,
                                                           VornRandomSource& random);

// New items in the order the export lists them; archived items are left out. Throws ImportExportError
// (emptyInput, inputTooLarge, tooManyItems before any item is made) or ExternalVaultImportError::invalidOnePasswordJSON when the bytes are not JSON, the
// top level is not an object, or it has neither a usable `accounts` list nor an `items` list of objects.
// Anything unexpected further in is skipped or defaulted, never an error.
[[nodiscard]] std::vector<VaultItem> importOnePasswordJSON(std::span<const std::uint8_t> data,
                                                           const VornClock& clock,
                                                           VornRandomSource& random);
[[nodiscard]] std::vector<VaultItem> importOnePasswordJSON(std::string_view data,
                                                           const VornClock& clock,
                                                           VornRandomSource& random);

// The same imports, also naming every item, vault or account they left out and why (malformed vaults and accounts
// beyond ImportReport::maxListedSkips only counted). The items, their tags and the archived records listed are
// counted against the import's budget: past it the import throws ImportExportError::tooMuchToKeep.
[[nodiscard]] ImportReport importOnePassword1PUXReport(const std::filesystem::path& file,
                                                       const VornClock& clock,
                                                       VornRandomSource& random,
                                                       ImportReport::Allowance allowance = {});
[[nodiscard]] ImportReport importOnePasswordJSONReport(std::span<const std::uint8_t> data,
                                                       const VornClock& clock,
                                                       VornRandomSource& random,
                                                       ImportReport::Allowance allowance = {});

} // namespace ImportExportEngine
