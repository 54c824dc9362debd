#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "vornkit/language/VornLanguage.h"

// What sort of secret an item is. Stored by its raw text; declared order is the order of `allCases`.
enum class VaultItemKind { login, envSecret, sshKey, database, apiToken, secureNote, paymentCard, passkey };

namespace VaultItemKinds {
inline constexpr std::array<VaultItemKind, 8> allCases = {
    VaultItemKind::login,      VaultItemKind::envSecret,  VaultItemKind::sshKey,      VaultItemKind::database,
    VaultItemKind::apiToken,   VaultItemKind::secureNote, VaultItemKind::paymentCard, VaultItemKind::passkey};

// Exactly one raw value, case-sensitively; nothing otherwise.
[[nodiscard]] std::optional<VaultItemKind> fromRaw(std::string_view text) noexcept;
// Like fromRaw, but an unknown text throws VaultDecodingError (dataCorrupted) naming `path`.
[[nodiscard]] VaultItemKind decode(std::string_view text, const std::string& path = "kind");
// A word a user types ("ssh", "db", "WebAuthn"): trimmed, lower-cased, matched whole.
[[nodiscard]] std::optional<VaultItemKind> fromAlias(std::string_view text);

[[nodiscard]] std::string_view symbolName(VaultItemKind kind) noexcept;
// Plural name ("Databases") and singular name ("Database") in `language`.
[[nodiscard]] std::string title(VaultItemKind kind, VornLanguage language);
[[nodiscard]] std::string singularTitle(VaultItemKind kind, VornLanguage language);
} // namespace VaultItemKinds

[[nodiscard]] std::string_view rawValue(VaultItemKind kind) noexcept;

void to_json(nlohmann::json& json, const VaultItemKind& kind);
void from_json(const nlohmann::json& json, VaultItemKind& kind);

// Hashes like its raw text.
template <>
struct std::hash<VaultItemKind> {
    std::size_t operator()(VaultItemKind kind) const noexcept { return std::hash<std::string_view>{}(rawValue(kind)); }
};
