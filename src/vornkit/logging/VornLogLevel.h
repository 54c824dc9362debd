#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// The four levels of the runtime log, ordered as declared.
enum class VornLogLevel { debug, info, warn, error };

inline constexpr std::array<VornLogLevel, 4> allVornLogLevels {VornLogLevel::debug, VornLogLevel::info,
                                                               VornLogLevel::warn, VornLogLevel::error};

// "debug", "info", "warn", "error"
[[nodiscard]] std::string_view rawValue(VornLogLevel level) noexcept;
// "DEBUG", "INFO", "WARN", "ERROR"
[[nodiscard]] std::string_view label(VornLogLevel level) noexcept;
// Exactly one of the four stored texts; nothing otherwise.
[[nodiscard]] std::optional<VornLogLevel> vornLogLevelFromRaw(std::string_view text) noexcept;

void to_json(nlohmann::json& json, const VornLogLevel& level);
// Throws VornJson::Error for anything but the four texts.
void from_json(const nlohmann::json& json, VornLogLevel& level);
