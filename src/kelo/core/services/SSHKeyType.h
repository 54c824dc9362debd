#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// The key types the SSH studio can generate, in the order it offers them.
enum class SSHKeyType { ed25519, rsa4096 };

inline constexpr std::array<SSHKeyType, 2> allSSHKeyTypes = {SSHKeyType::ed25519, SSHKeyType::rsa4096};

// "ed25519" / "rsa4096": the raw value, also the type's identity and its JSON form.
[[nodiscard]] std::string_view rawValue(SSHKeyType type) noexcept;
// The label shown in every language ("Ed25519 (Modern, Recommended)").
[[nodiscard]] std::string_view displayName(SSHKeyType type) noexcept;
namespace SSHKeyTypes {
// Exactly one of the raw values (case-sensitive); nothing otherwise.
[[nodiscard]] std::optional<SSHKeyType> fromRaw(std::string_view raw) noexcept;
// Like fromRaw, but any other text throws SSHAndEnvError::operationFailed naming the text.
[[nodiscard]] SSHKeyType decode(std::string_view raw);
} // namespace SSHKeyTypes

void to_json(nlohmann::json& json, SSHKeyType type);
// Throws SSHAndEnvError::operationFailed for a value that is not one of the raw texts.
void from_json(const nlohmann::json& json, SSHKeyType& type);
