#pragma once

#include <optional>
#include <string>
#include <string_view>

// How one key of an env bundle compares with a .env file on disk. `added` is what writing the bundle to the
// file would add, `removed` what it would drop.
enum class EnvDiffStatus { added, removed, changed, unchanged };

[[nodiscard]] std::string_view rawValue(EnvDiffStatus status) noexcept;
// Exactly one raw value; nothing for any other text.
[[nodiscard]] std::optional<EnvDiffStatus> envDiffStatusFromRaw(std::string_view text) noexcept;

// The comparison result for one key; identified by `key`.
struct EnvDiffEntry {
    std::string key;
    std::optional<std::string> vaultValue; // none when the bundle lacks the key
    std::optional<std::string> diskValue;  // none when the file lacks the key
    EnvDiffStatus status = EnvDiffStatus::unchanged;

    // Texts compare under canonical equivalence.
    [[nodiscard]] bool operator==(const EnvDiffEntry& other) const;
};
