#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "vornkit/language/VornLanguage.h"

// The deployment environment an item belongs to. Stored by its raw text; declared order is `allCases`.
enum class SecretEnvironment { personal, development, staging, production };

namespace SecretEnvironments {
inline constexpr std::array<SecretEnvironment, 4> allCases = {
    SecretEnvironment::personal, SecretEnvironment::development, SecretEnvironment::staging,
    SecretEnvironment::production};

// Exactly one raw value, case-sensitively; the short tags ("DEV") are not raw values.
[[nodiscard]] std::optional<SecretEnvironment> fromRaw(std::string_view text) noexcept;
// Like fromRaw, but an unknown text throws VaultDecodingError (dataCorrupted) naming `path`.
[[nodiscard]] SecretEnvironment decode(std::string_view text, const std::string& path = "environment");

// "PERSONAL", "DEV", "STAGING", "PROD".
[[nodiscard]] std::string_view shortTag(SecretEnvironment environment) noexcept;
[[nodiscard]] std::string title(SecretEnvironment environment, VornLanguage language);
} // namespace SecretEnvironments

[[nodiscard]] std::string_view rawValue(SecretEnvironment environment) noexcept;

void to_json(nlohmann::json& json, const SecretEnvironment& environment);
void from_json(const nlohmann::json& json, SecretEnvironment& environment);

template <>
struct std::hash<SecretEnvironment> {
    std::size_t operator()(SecretEnvironment environment) const noexcept
    {
        return std::hash<std::string_view>{}(rawValue(environment));
    }
};
