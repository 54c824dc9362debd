#pragma once

#include <optional>
#include <string>
#include <string_view>

// Address and identity rules of the credits gateway that need no account state.
namespace VornAICreditsGateway {

// The maker's gateway when nothing overrides it.
inline constexpr std::string_view builtInGatewayURL = "https://api.zarquelon.com";
// Host of the credits portal named in provider names and error texts.
inline constexpr std::string_view portalHost = "zarquelon.com";
inline constexpr std::string_view gatewayURLEnvironmentVariable = "ZARQUELON_API_URL";
inline constexpr std::string_view gatewayURLDefaultsKey = "com.zarquelon.creditsGatewayURL";

// The first of `override`, $ZARQUELON_API_URL and the user default that is not blank, trimmed of white space
// and of "/" at both ends; else the built-in gateway.
[[nodiscard]] std::string resolvedGatewayURL(std::optional<std::string_view> override = std::nullopt);
// "<app name>/<version> Linux", by default with the installed VornApplicationIdentity's name.
[[nodiscard]] std::string currentAppHeader();
[[nodiscard]] std::string currentAppHeader(std::string_view appName);

} // namespace VornAICreditsGateway
