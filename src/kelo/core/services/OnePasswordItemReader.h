#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"

// Turns one item object of a 1Password export into a new vault item. Nothing in the object fails: values of an
// unexpected type count as absent and their defaults are used.
namespace OnePasswordItemReader {

// `vaultName` is the name of the vault the item came from (a tag), nothing for the flat form. The item's texts are
// moved out of `item`, which is left for dropping. It keeps at most ImportReport::maxItemParts custom fields;
// `customFieldsCut`, when given, says whether there were more.
[[nodiscard]] VaultItem readItem(nlohmann::json& item, const std::optional<std::string>& vaultName,
                                 const VornClock& clock, VornRandomSource& random, bool* customFieldsCut = nullptr);

} // namespace OnePasswordItemReader
