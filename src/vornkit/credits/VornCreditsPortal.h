#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vornkit/language/VornLanguage.h"

// Addresses of the account portal: its default base and the pages the credits views open.
namespace VornCreditsPortal {

// The portal when an account names none; its host is the one the error texts name.
inline constexpr std::string_view defaultPortalURL = "https://zarquelon.com";

// The base without "/" at either end; "/kredi" for Turkish, "/en/credits" for every other language. Nothing when
// the result is not an http or https address with a host.
[[nodiscard]] std::optional<std::string> topUpURL(std::string_view portalBase, VornLanguage language);
// The same with "/kullanim" and "/en/usage".
[[nodiscard]] std::optional<std::string> budgetsURL(std::string_view portalBase, VornLanguage language);

// Text trimmed of "/" at both ends.
[[nodiscard]] std::string withoutSlashes(std::string_view text);

} // namespace VornCreditsPortal
