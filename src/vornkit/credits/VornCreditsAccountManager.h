#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/VornCreditsAccountFile.h"
#include "vornkit/credits/VornDevicePollResult.h"
#include "vornkit/credits/VornDeviceSignInStart.h"
#include "vornkit/credits/VornGatewayAIModelsResponse.h"
#include "vornkit/net/http/VornHttpClient.h"
#include "vornkit/core/VornSecureBuffer.h"

class VornLoopbackCancelSignal;
class VornRandomSource;
class VornURLOpener;

// The local and remote side of the credits account: the gateway address, the app header, the account token file,
// the gateway's REST calls and the browser sign-in. Every call blocks its caller; token file changes are serialised.
//
// Errors: VornCreditsError for what the account itself judges, VornHttpError for transport failures (unchanged),
// VornJson::Error for a success reply that does not decode.
class VornCreditsAccountManager {
public:
    struct Dependencies {
        VornHttpClient& http;
        VornRandomSource& random;
        VornURLOpener* opener = nullptr; // no opener: the browser is never opened
    };

    // Without `appName`, the installed VornApplicationIdentity names the app.
    VornCreditsAccountManager(VornCreditsAccountFile accountFile, std::optional<std::string> gatewayURLOverride,
                              Dependencies dependencies, std::optional<std::string> appName = std::nullopt);
    virtual ~VornCreditsAccountManager() = default;
    VornCreditsAccountManager(const VornCreditsAccountManager&) = delete;
    VornCreditsAccountManager& operator=(const VornCreditsAccountManager&) = delete;

    // The process-wide manager: default account file, no override, the shared HTTP client and random source.
    // The desktop layer hands it the browser opener with setURLOpener.
    [[nodiscard]] static VornCreditsAccountManager& shared();
    void setURLOpener(VornURLOpener* opener);

    [[nodiscard]] std::string resolvedGatewayURL() const;
    [[nodiscard]] std::string currentAppHeader() const;
    [[nodiscard]] const std::string& appName() const noexcept { return m_appName; }
    [[nodiscard]] const VornCreditsAccountFile& accountFile() const noexcept { return m_accountFile; }

    // Token of the current gateway in the account file.
    [[nodiscard]] std::optional<VornSecureBuffer> savedToken() const;
    // Whether the account file holds a token for the current gateway.
    [[nodiscard]] bool hasToken() const;
    void saveToken(std::string_view token) const;
    void clearLocalToken() const;

    // Browser sign-in: PKCE values, a loopback listener, the portal's connect page (handed to
    // `onConnectURLReady`, then opened when `openBrowser`), the wait for the callback (at least one second), the
    // redeem, the result page. Returns the token, already saved.
    [[nodiscard]] VornSecureBuffer startOneClickSignIn(std::string_view portalBase, std::chrono::milliseconds timeout,
                                                  bool openBrowser,
                                                  const std::function<void(const std::string&)>& onConnectURLReady,
                                                  VornLoopbackCancelSignal& cancel);
    // The connect page address for a listener port and PKCE values.
    [[nodiscard]] std::optional<std::string> connectURL(std::string_view portalBase, std::uint16_t port,
                                                        std::string_view challenge, std::string_view state) const;

    [[nodiscard]] VornDeviceSignInStart startDeviceSignIn(std::string_view clientName,
                                                          const VornHttpCancellation* cancellation = nullptr);
    [[nodiscard]] VornDevicePollResult pollDeviceSignIn(std::string_view deviceCode,
                                                        const VornHttpCancellation* cancellation = nullptr);
    [[nodiscard]] VornSecureBuffer redeemConnectCode(std::string_view code, std::string_view codeVerifier);
    [[nodiscard]] VornCreditAccountProfile fetchProfile(std::optional<VornSecureBuffer> tokenOverride = std::nullopt);
    [[nodiscard]] std::optional<VornAppBudgetStatus> saveAppBudget(std::string_view app, std::optional<double> dailyLimitCredits,
                                                                   std::optional<double> monthlyLimitCredits,
                                                                   std::optional<double> lowBalanceThresholdCredits,
                                                                   std::optional<VornSecureBuffer> tokenOverride = std::nullopt);
    void deleteAppBudget(std::string_view app, std::optional<VornSecureBuffer> tokenOverride = std::nullopt);
    [[nodiscard]] VornGatewayAIModelsResponse fetchAvailableAIProviders(std::optional<VornSecureBuffer> tokenOverride = std::nullopt);
    // Opens an address in the browser; false when there is no opener or it refused.
    virtual bool openInBrowser(const std::string& url);

    // Tells the gateway (failures ignored) and forgets the local token; never throws.
    void signOut();

    // A reply body larger than this ends the call.
    static constexpr std::size_t maximumReplyBytes = 1024U * 1024U;


private:
    struct Reply {
        int status = 0;
        std::string text; // the body, or "" when it is not UTF-8
    };
    [[nodiscard]] std::string requestURL(std::string_view path) const;
    [[nodiscard]] VornSecureBuffer requireToken(std::optional<VornSecureBuffer> tokenOverride) const;
    // `token`, when given, goes out as the bearer credential.
    [[nodiscard]] Reply exchange(std::string_view method, std::string_view path, std::chrono::milliseconds timeout,
                                 const VornSecureBuffer* token, const std::optional<std::string>& jsonBody,
                                 const VornHttpCancellation* cancellation = nullptr, bool sendAppHeader = true);

    VornCreditsAccountFile m_accountFile;
    std::optional<std::string> m_gatewayURLOverride;
    VornHttpClient& m_http;
    VornRandomSource& m_random;
    std::string m_appName;
    mutable std::mutex m_fileMutex;
    mutable std::mutex m_openerMutex;
    VornURLOpener* m_opener;
};
