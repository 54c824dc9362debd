#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/language/VornLanguage.h"

// The order of the studio's item list. The raw value (also its id) is the case name.
enum class KeloSortMode { updatedNewest, titleAscending, category };

namespace KeloSortModes {

inline constexpr std::array<KeloSortMode, 3> allCases{KeloSortMode::updatedNewest, KeloSortMode::titleAscending,
                                                      KeloSortMode::category};

[[nodiscard]] std::string_view rawValue(KeloSortMode mode) noexcept;
// Exactly the three raw values, compared case-sensitively; anything else gives nothing.
[[nodiscard]] std::optional<KeloSortMode> fromRaw(std::string_view text) noexcept;
[[nodiscard]] std::string title(KeloSortMode mode, VornLanguage language);

} // namespace KeloSortModes
