/*
 * Signs the user in to the credits gateway, keeps the resulting token in the account file, and
 * makes the signed-in calls for profile, app budgets and AI models. A signed-in call takes its
 * token from requireToken(), sends through exchange(), checks the status and then decodes the
 * JSON. Sign-in runs either by polling with a device code or through a browser that returns to a
 * loopback port; both end in saveToken(). Tokens are filed under the gateway's base URL.
 * m_fileMutex guards the account file and m_openerMutex the URL opener, and neither is held during
 * a gateway request.
 */
#include "vornkit/credits/VornCreditsAccountManager.h"

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/ai/VornAIText.h"
#include "vornkit/core/VornApplicationIdentity.h"
#include "vornkit/credits/VornCreditsError.h"
#include "vornkit/credits/VornCreditsPortal.h"
#include "vornkit/credits/VornLoopbackHTTP.h"
#include "vornkit/credits/VornPKCECrypto.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/language/VornText.h"
#include "vornkit/net/VornURL.h"
#include "vornkit/net/VornPercent.h"
#include "vornkit/net/http/VornCurlHttpClient.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/net/http/VornHttpPolicy.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/system/VornURLOpener.h"

namespace {

using namespace std::chrono_literals;

// Judges by length: the text passes when vornCreditsPlainText(), called with the text's own size,
// gives back as many bytes as went in.
bool isUTF8(std::string_view text)
{
    return vornCreditsPlainText(text, text.size()).size() == text.size();
}

// The body as a JSON object, or an empty object when it is none.
VornJson::Json objectOrEmpty(std::string_view text)
{
    try {
        auto json = VornJson::parse(text);
        if (json.is_object()) {
            return json;
        }
    } catch (const VornJson::Error&) {
    }
    // Arrays, numbers and text that does not parse all end here, so callers can look up members
    // without testing the type first.
    return VornJson::Json::object();
}

std::optional<std::string> nonEmptyString(const VornJson::Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    std::string value = it->get<std::string>();
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

// Zero, negative and NaN limits become null just like an absent one, because NaN > 0 is false: 25
// stays 25, while 0 and -3 turn into null.
VornJson::Json capOrNull(std::optional<double> value)
{
    if (value && *value > 0) {
        return *value;
    }
    return nullptr;
}

// A signed-in call's reply: 401 means the token is no longer accepted, any other status outside 2xx is the
// gateway's failure.
void requireAuthorizedSuccess(int status, const std::string& text)
{
    // This has to come before the general test, which would otherwise report 401 as an ordinary
    // server error.
    if (status == 401) {
        throw VornCreditsError::unauthorized();
    }
    if (!vornIsSuccessStatus(status)) {
        throw VornCreditsError::serverError(status, text);
    }
}

} // namespace

// Without an explicit app name the running application's own name is used; it reaches the gateway
// through currentAppHeader(), in the X-Zarquel-App header and in the connect link.
VornCreditsAccountManager::VornCreditsAccountManager(VornCreditsAccountFile accountFile,
                                                     std::optional<std::string> gatewayURLOverride,
                                                     Dependencies dependencies, std::optional<std::string> appName)
    : m_accountFile(std::move(accountFile)), m_gatewayURLOverride(std::move(gatewayURLOverride)),
      m_http(dependencies.http), m_random(dependencies.random), m_appName(appName ? std::move(*appName) : VornApplicationIdentity::current().name),
      m_opener(dependencies.opener)
{
}

VornCreditsAccountManager& VornCreditsAccountManager::shared()
{
    // Built on the first call, and C++ makes that safe across threads. The account file's location
    // is settled then, so later changes to the folder variables have no effect on this instance.
    static VornCreditsAccountManager manager(VornCreditsAccountFile::resolve(), std::nullopt,
                                             Dependencies{VornCurlHttpClient::shared(), VornSystemRandomSource::shared()});
    return manager;
}

void VornCreditsAccountManager::setURLOpener(VornURLOpener* opener)
{
    std::lock_guard lock(m_openerMutex);
    m_opener = opener;
}

bool VornCreditsAccountManager::openInBrowser(const std::string& url)
{
    // The lock is held while the opener runs, so setURLOpener() waits for an open in progress.
    // Once it returns, this method no longer uses the previous opener.
    std::lock_guard lock(m_openerMutex);
    return m_opener != nullptr && m_opener->open(url);
}

// The token key and the request URL both come from this method, so a token is looked up under the
// same base URL that it is sent to.
std::string VornCreditsAccountManager::resolvedGatewayURL() const
{
    return VornAICreditsGateway::resolvedGatewayURL(
        m_gatewayURLOverride ? std::optional<std::string_view>(*m_gatewayURLOverride) : std::nullopt);
}

std::string VornCreditsAccountManager::currentAppHeader() const { return VornAICreditsGateway::currentAppHeader(m_appName); }

std::optional<VornSecureBuffer> VornCreditsAccountManager::savedToken() const
{
    std::lock_guard lock(m_fileMutex);
    return m_accountFile.token(VornCreditsAccountFile::tokenKey(resolvedGatewayURL()));
}

// Reads the account file on each call and does not ask the gateway, so true does not mean that the
// token is still accepted.
bool VornCreditsAccountManager::hasToken() const
{
    return savedToken().has_value();
}

void VornCreditsAccountManager::saveToken(std::string_view token) const
{
    // Saving reads the file, changes one member and writes everything back. Without the lock two
    // threads could start from the same content, and the later write would undo the earlier one.
    std::lock_guard lock(m_fileMutex);
    m_accountFile.saveToken(VornCreditsAccountFile::tokenKey(resolvedGatewayURL()), token);
}

void VornCreditsAccountManager::clearLocalToken() const
{
    std::lock_guard lock(m_fileMutex);
    m_accountFile.clearToken(VornCreditsAccountFile::tokenKey(resolvedGatewayURL()));
}

// The path is appended as it is, so it must begin with a slash. A URL without a host and one that
// the HTTP policy refuses raise the same error, before any request is made.
std::string VornCreditsAccountManager::requestURL(std::string_view path) const
{
    std::string url = resolvedGatewayURL() + std::string(path);
    const auto parsed = VornURL::parse(url);
    if (!parsed || !parsed->host || parsed->host->empty()) {
        throw VornCreditsError::invalidGatewayURL();
    }
    try {
        // A token is only ever sent over https, or plain http to this machine.
        VornHttpPolicy::requireAllowedURL(url);
    } catch (const VornHttpError&) {
        throw VornCreditsError::invalidGatewayURL();
    }
    return url;
}

// An override wins and is handed on without a look at its content; the account file is then not
// read. With neither an override nor a saved token the call fails before anything is sent.
VornSecureBuffer VornCreditsAccountManager::requireToken(std::optional<VornSecureBuffer> tokenOverride) const
{
    if (tokenOverride) {
        return std::move(*tokenOverride);
    }
    std::optional<VornSecureBuffer> token = savedToken();
    if (!token) {
        throw VornCreditsError::notSignedIn();
    }
    return std::move(*token);
}

// Single way out to the gateway. It throws for an unusable URL or when no HTTP status arrives, but
// hands back error statuses such as 401 or 500, so each caller must check Reply::status itself.
VornCreditsAccountManager::Reply VornCreditsAccountManager::exchange(std::string_view method, std::string_view path,
                                                                     std::chrono::milliseconds timeout,
                                                                     const VornSecureBuffer* token,
                                                                     const std::optional<std::string>& jsonBody,
                                                                     const VornHttpCancellation* cancellation,
                                                                     bool sendAppHeader)
{
    VornHttpRequest request;
    request.method = std::string(method);
    request.url = requestURL(path);
    if (jsonBody) {
        request.headers.add("Content-Type", "application/json");
        request.body = *jsonBody;
    }
    if (token != nullptr) {
        request.headers.addBearer(*token);
        request.carriesCredential = true;
    }
    if (sendAppHeader) {
        request.headers.add("X-Zarquel-App", currentAppHeader());
    }
    request.totalTimeout = timeout;
    // Connecting may take at most ten seconds and never longer than the whole call: a 15 s call
    // gets 10 s, the 8 s logout gets 8 s.
    request.connectTimeout = std::min(timeout, std::chrono::milliseconds(10000));
    request.maximumBodyBytes = maximumReplyBytes;
    VornHttpResponse response = m_http.send(request, cancellation);
    if (response.status <= 0) {
        throw VornCreditsError::serverError(0, "No HTTP response");
    }
    Reply reply;
    reply.status = response.status;
    // A body that is not UTF-8 is dropped while the status is kept. The caller then sees empty
    // text, which objectOrEmpty() turns into an empty object and VornJson::parse() refuses.
    if (isUTF8(response.body)) {
        reply.text = std::move(response.body);
    }
    return reply;
}

VornDeviceSignInStart VornCreditsAccountManager::startDeviceSignIn(std::string_view clientName,
                                                                   const VornHttpCancellation* cancellation)
{
    const VornJson::Json body = {{"client", std::string(clientName) + " Linux"}};
    const Reply reply = exchange("POST", "/v1/device/code", 15s, nullptr, VornJson::dumpCompact(body), cancellation, false);
    if (!vornIsSuccessStatus(reply.status)) {
        throw VornCreditsError::serverError(reply.status, reply.text);
    }
    // A success status with a body of the wrong shape surfaces as a JSON error, not as a
    // VornCreditsError.
    return VornJson::parse(reply.text).get<VornDeviceSignInStart>();
}

// Makes one request per call; repeating it and waiting in between is up to the caller. Expected
// refusals come back as results, so a 400 with "slow_down" returns slowDown, while an unknown
// error name throws.
VornDevicePollResult VornCreditsAccountManager::pollDeviceSignIn(std::string_view deviceCode,
                                                                 const VornHttpCancellation* cancellation)
{
    const VornJson::Json body = {{"device_code", std::string(deviceCode)}};
    const Reply reply = exchange("POST", "/v1/device/token", 15s, nullptr, VornJson::dumpCompact(body), cancellation, false);
    const VornJson::Json object = objectOrEmpty(reply.text);
    // A success status without a usable token does not count as approval; it falls through to the
    // error handling below.
    if (vornIsSuccessStatus(reply.status)) {
        if (const auto token = nonEmptyString(object, "access_token")) {
            saveToken(*token);
            return VornDevicePollResult::approved(VornSecureBuffer(*token));
        }
    }
    const auto it = object.find("error");
    if (it != object.end() && it->is_string()) {
        const std::string error = it->get<std::string>();
        using Kind = VornDevicePollResult::Kind;
        if (error == "authorization_pending") {
            return VornDevicePollResult::of(Kind::pending);
        }
        // In the OAuth device flow this asks the client to poll less often, so it is kept apart
        // from plain pending.
        if (error == "slow_down") {
            return VornDevicePollResult::of(Kind::slowDown);
        }
        if (error == "access_denied") {
            return VornDevicePollResult::of(Kind::denied);
        }
        // Either way this device code is used up, and the caller has to start again with a new
        // one.
        if (error == "expired_token" || error == "invalid_grant") {
            return VornDevicePollResult::of(Kind::expired);
        }
    }
    throw VornCreditsError::serverError(reply.status, reply.text);
}

VornSecureBuffer VornCreditsAccountManager::redeemConnectCode(std::string_view code, std::string_view codeVerifier)
{
    const VornJson::Json body = {{"code", std::string(code)}, {"code_verifier", std::string(codeVerifier)}};
    const Reply reply = exchange("POST", "/v1/connect/token", 15s, nullptr, VornJson::dumpCompact(body), nullptr, false);
    if (vornIsSuccessStatus(reply.status)) {
        if (const auto token = nonEmptyString(objectOrEmpty(reply.text), "access_token")) {
            saveToken(*token);
            return VornSecureBuffer(*token);
        }
    }
    // Also reached by a success status without a token, so the error raised here can carry a
    // status such as 200.
    throw VornCreditsError::serverError(reply.status, reply.text);
}

VornCreditAccountProfile VornCreditsAccountManager::fetchProfile(std::optional<VornSecureBuffer> tokenOverride)
{
    const VornSecureBuffer token = requireToken(std::move(tokenOverride));
    const Reply reply = exchange("GET", "/v1/me", 12s, &token, std::nullopt);
    // A 401 throws but leaves the saved token in place; removing it is up to the caller.
    requireAuthorizedSuccess(reply.status, reply.text);
    return VornJson::parse(reply.text).get<VornCreditAccountProfile>();
}

// Returning nothing means that the gateway accepted the change but its reply held no readable
// budget; a refused change throws instead.
std::optional<VornAppBudgetStatus> VornCreditsAccountManager::saveAppBudget(std::string_view app,
                                                                            std::optional<double> dailyLimitCredits,
                                                                            std::optional<double> monthlyLimitCredits,
                                                                            std::optional<double> lowBalanceThresholdCredits,
                                                                            std::optional<VornSecureBuffer> tokenOverride)
{
    const VornSecureBuffer token = requireToken(std::move(tokenOverride));
    const std::string name = VornAIText::trimmed(app);
    if (name.empty()) {
        throw VornCreditsError::serverError(400, "Missing app identifier.");
    }
    VornJson::Json body = {{"app", name},
                           {"daily_limit_credits", capOrNull(dailyLimitCredits)},
                           {"monthly_limit_credits", capOrNull(monthlyLimitCredits)}};
    // The two limits are sent every time, as null when absent, but the threshold is left out
    // unless given. Passing 0 for it sends null, which differs from not mentioning it.
    if (lowBalanceThresholdCredits) {
        body["low_balance_threshold_credits"] = capOrNull(lowBalanceThresholdCredits);
    }
    const Reply reply = exchange("PUT", "/v1/app-budgets", 15s, &token, VornJson::dumpCompact(body));
    requireAuthorizedSuccess(reply.status, reply.text);
    try {
        const auto json = VornJson::parse(reply.text);
        // The reply may be the budget itself or an object wrapping it. The inner catch keeps a
        // failed first attempt from ending the search for the wrapped form.
        try {
            return json.get<VornAppBudgetStatus>();
        } catch (const VornJson::Error&) {
        }
        if (!json.is_object()) {
            return std::nullopt;
        }
        const auto it = json.contains("budget") ? json.find("budget") : json.find("app_budget");
        if (it != json.end() && it->is_object()) {
            return it->get<VornAppBudgetStatus>();
        }
    } catch (const VornJson::Error&) {
    }
    return std::nullopt;
}

void VornCreditsAccountManager::deleteAppBudget(std::string_view app, std::optional<VornSecureBuffer> tokenOverride)
{
    const VornSecureBuffer token = requireToken(std::move(tokenOverride));
    const std::string name = VornAIText::trimmed(app);
    // With an empty name the path would stop right after "/v1/app-budgets/" and name no single
    // app.
    if (name.empty()) {
        throw VornCreditsError::serverError(400, "Missing app identifier.");
    }
    const std::string path = "/v1/app-budgets/" + VornPercent::encode(name, std::string(VornPercent::pathAllowed) + "&=+");
    const Reply reply = exchange("DELETE", path, 15s, &token, std::nullopt);
    requireAuthorizedSuccess(reply.status, reply.text);
}

VornGatewayAIModelsResponse VornCreditsAccountManager::fetchAvailableAIProviders(std::optional<VornSecureBuffer> tokenOverride)
{
    const VornSecureBuffer token = requireToken(std::move(tokenOverride));
    const Reply reply = exchange("GET", "/v1/ai/models", 12s, &token, std::nullopt);
    requireAuthorizedSuccess(reply.status, reply.text);
    return VornJson::parse(reply.text).get<VornGatewayAIModelsResponse>();
}

void VornCreditsAccountManager::signOut()
{
    // The gateway is told first, because the request needs the token that clearLocalToken()
    // removes. Without a saved token no request is made.
    if (const auto token = savedToken()) {
        try {
            (void)exchange("POST", "/v1/logout", 8s, &*token, std::nullopt);
        } catch (const std::exception&) {
            // the gateway's answer does not matter: the local token goes either way
        }
    }
    clearLocalToken();
}

// The link carries the challenge but not the verifier, which is sent only when the code is
// redeemed. Values are percent-encoded one by one so that the separators between them stay intact.
std::optional<std::string> VornCreditsAccountManager::connectURL(std::string_view portalBase, std::uint16_t port,
                                                                 std::string_view challenge, std::string_view state) const
{
    const auto item = [](std::string_view name, std::string_view value) {
        return std::string(name) + "=" + VornPercent::encode(value);
    };
    std::string url = VornCreditsPortal::withoutSlashes(portalBase) + "/baglan?" +
                      item("redirect_uri", "http://127.0.0.1:" + std::to_string(port)) + "&" +
                      item("code_challenge", challenge) + "&" + item("code_challenge_method", "S256") + "&" +
                      item("state", state) + "&" + item("client", currentAppHeader());
    if (!VornURLOpener::isOpenable(url)) {
        return std::nullopt;
    }
    return url;
}

// Blocks the calling thread until the browser comes back, the wait times out or cancel ends it,
// then redeems the code. By the time the token is returned, redeemConnectCode() has already passed
// it to saveToken().
VornSecureBuffer VornCreditsAccountManager::startOneClickSignIn(std::string_view portalBase,
                                                                std::chrono::milliseconds timeout, bool openBrowser,
                                                                const std::function<void(const std::string&)>& onConnectURLReady,
                                                                VornLoopbackCancelSignal& cancel)
{
    const std::string verifier = VornPKCECrypto::randomBase64URL(m_random, 32);
    const std::string challenge = VornPKCECrypto::sha256Base64URL(verifier);
    const std::string state = VornPKCECrypto::randomBase64URL(m_random, 16);
    // The port must be bound before the link is built, because the link contains its number, and
    // before the browser opens, so that the callback finds a listener.
    VornLoopbackHTTP::Listener listener = VornLoopbackHTTP::bindEphemeralLoopback();
    const auto url = connectURL(portalBase, listener.port, challenge, state);
    if (!url) {
        throw VornCreditsError::invalidGatewayURL();
    }
    if (onConnectURLReady) {
        onConnectURLReady(*url);
    }
    // A failed open is ignored and the wait goes on, since the link was already given to
    // onConnectURLReady and can be opened another way.
    if (openBrowser) {
        (void)openInBrowser(*url);
    }
    VornLoopbackCallbackHit hit = VornLoopbackHTTP::blockingAcceptLoop(listener.fd.get(), state, timeout, cancel);
    listener.fd.reset(); // later requests to the port are refused
    const VornLanguage language = VornLanguages::current();
    // The browser's connection stays open while the code is redeemed, so the page it finally shows
    // reports the real outcome. On failure the page is written first and the exception then goes
    // on to the caller.
    VornSecureBuffer token;
    try {
        token = redeemConnectCode(hit.code, verifier);
    } catch (...) {
        VornLoopbackHTTP::writeRawResponse(hit.client.get(), VornLoopbackHTTP::redeemFailedResponse(language));
        throw;
    }
    VornLoopbackHTTP::writeRawResponse(hit.client.get(), VornLoopbackHTTP::signedInResponse(language));
    return token;
}
