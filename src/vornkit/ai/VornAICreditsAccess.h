#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the chat client needs of the credits account: the saved token, the gateway address, the app header
// and the live balance hand-over. The credits account implements it; tests pass their own.
class VornAICreditsAccess {
public:
    virtual ~VornAICreditsAccess() = default;

    // The bearer token saved for the current gateway, trimmed, or nothing.
    [[nodiscard]] virtual std::optional<std::string> savedToken() = 0;
    // The gateway base URL without a trailing "/" (read anew for every request).
    [[nodiscard]] virtual std::string gatewayBaseURL() = 0;
    // The app identification for the "X-Zarquel-App" header.
    [[nodiscard]] virtual std::string appHeader() = 0;
    // The shared credits store's live balance update; absent figures are ignored.
    virtual void applyLiveBillingBalance(std::optional<double> availableUSD, std::optional<double> creditsAvailable) = 0;
};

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

// Gateway address and app header from VornAICreditsGateway, no saved token, and no balance store: the wiring
// until a signed-in credits account is given.
class VornAIAnonymousCreditsAccess final : public VornAICreditsAccess {
public:
    [[nodiscard]] std::optional<std::string> savedToken() override { return std::nullopt; }
    [[nodiscard]] std::string gatewayBaseURL() override { return VornAICreditsGateway::resolvedGatewayURL(); }
    [[nodiscard]] std::string appHeader() override { return VornAICreditsGateway::currentAppHeader(); }
    void applyLiveBillingBalance(std::optional<double>, std::optional<double>) override {}
};
