#pragma once

#include <string>

#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornUUID.h"

// A payment card that has expired or expires soon. `expiryLabel` is the card's expiry text exactly as stored.
// Identified by the item's id.
struct ExpiringCardFinding {
    VaultItem item;
    bool isExpired = false;
    std::string expiryLabel;

    [[nodiscard]] const VornUUID& id() const noexcept { return item.id; }

    bool operator==(const ExpiringCardFinding&) const = default;
};
