#pragma once

#include <optional>
#include <string_view>

// How one key of an env bundle compares with a .env file on disk. `added` is what writing the bundle to the
// file would add, `removed` what it would drop.
enum class EnvDiffStatus { added, removed, changed, unchanged };

[[nodiscard]] std::string_view rawValue(EnvDiffStatus status) noexcept;

namespace EnvDiffStatuses {
// Exactly one raw value; nothing for any other text.
[[nodiscard]] std::optional<EnvDiffStatus> fromRaw(std::string_view text) noexcept;
} // namespace EnvDiffStatuses
