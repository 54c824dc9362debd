#pragma once

#include <optional>
#include <string>

#include "kelo/core/services/EnvDiffStatus.h"

// The comparison result for one key; identified by `key`.
struct EnvDiffEntry {
    std::string key;
    std::optional<std::string> vaultValue; // none when the bundle lacks the key
    std::optional<std::string> diskValue;  // none when the file lacks the key
    EnvDiffStatus status = EnvDiffStatus::unchanged;

    // Texts compare under canonical equivalence.
    [[nodiscard]] bool operator==(const EnvDiffEntry& other) const;
};
