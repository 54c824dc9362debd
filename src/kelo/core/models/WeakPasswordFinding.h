#pragma once

#include "kelo/core/models/PasswordStrengthResult.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornUUID.h"

// An audited item whose password rated weak, with the full rating. Identified by the item's id.
struct WeakPasswordFinding {
    VaultItem item;
    PasswordStrengthResult strength;

    [[nodiscard]] const VornUUID& id() const noexcept { return item.id; }

    bool operator==(const WeakPasswordFinding&) const = default;
};
