#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "vornkit/language/VornLanguage.h"

// The five steps of a strength rating, lowest first; `<` follows this order.
enum class PasswordStrengthLevel { critical, weak, fair, strong, fortress };

inline constexpr std::array<PasswordStrengthLevel, 5> passwordStrengthLevelAllCases{
    PasswordStrengthLevel::critical, PasswordStrengthLevel::weak, PasswordStrengthLevel::fair,
    PasswordStrengthLevel::strong, PasswordStrengthLevel::fortress};

[[nodiscard]] std::string_view rawValue(PasswordStrengthLevel level) noexcept;
namespace PasswordStrengthLevels {
// Exactly one of the five raw values, case-sensitively; nothing otherwise.
[[nodiscard]] std::optional<PasswordStrengthLevel> fromRaw(std::string_view raw) noexcept;
} // namespace PasswordStrengthLevels
// critical below 25, weak to 49, fair to 71, strong to 89, fortress from 90.
[[nodiscard]] PasswordStrengthLevel passwordStrengthLevelForScore(std::int64_t score) noexcept;
[[nodiscard]] std::string title(PasswordStrengthLevel level, VornLanguage language);

void to_json(nlohmann::json& json, PasswordStrengthLevel level);
// Throws VornJson::Error for any text but the five raw values.
void from_json(const nlohmann::json& json, PasswordStrengthLevel& level);
