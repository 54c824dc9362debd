#pragma once

#include <string>
#include <vector>

#include "kelo/core/models/VaultItem.h"

// Two or more audited items that share one password, ordered by title. The id is 12 hexadecimal digits that
// tell groups apart within one report; it is keyed per audit, so it never reveals or fingerprints the password,
// and the group never holds the password itself.
struct ReusedPasswordGroup {
    std::string id;
    std::vector<VaultItem> items;

    bool operator==(const ReusedPasswordGroup&) const = default;
};
