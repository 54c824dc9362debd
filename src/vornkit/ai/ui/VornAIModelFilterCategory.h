#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/language/VornLanguage.h"

// The filter chips of the settings card's model list.
enum class VornAIModelFilterCategory { all, zarquelOn, cloud, local, installed, reasoning, vision };

namespace VornAIModelFilterCategories {

inline constexpr std::array<VornAIModelFilterCategory, 7> allCases = {
    VornAIModelFilterCategory::all,       VornAIModelFilterCategory::zarquelOn, VornAIModelFilterCategory::cloud,
    VornAIModelFilterCategory::local,     VornAIModelFilterCategory::installed, VornAIModelFilterCategory::reasoning,
    VornAIModelFilterCategory::vision};

[[nodiscard]] std::string_view rawValue(VornAIModelFilterCategory category) noexcept;
// Exact, case-sensitive; nothing for any other text.
[[nodiscard]] std::optional<VornAIModelFilterCategory> fromRaw(std::string_view text) noexcept;
// The chip label; the credits brand name is the same in every language.
[[nodiscard]] std::string title(VornAIModelFilterCategory category, VornLanguage language);

} // namespace VornAIModelFilterCategories
