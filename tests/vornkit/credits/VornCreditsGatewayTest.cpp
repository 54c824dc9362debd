/*
 * Tests the manager's calls to the credits gateway: what each one sends, and how replies turn into
 * values or errors. A test scripts a reply, makes the call, then checks the result and the request
 * the gateway recorded. Sign-in calls carry no saved token and store the one they receive;
 * authorised calls send it as a bearer token. A 401 means an expired session only for authorised
 * calls, while in a sign-in call it is an ordinary server error.
 */
#include <string>

#include <gtest/gtest.h>

#include "CreditsTestSupport.h"
#include "vornkit/credits/VornCreditsError.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/net/http/VornHttpError.h"

namespace {

using Kind = VornCreditsError::Kind;

// Returns the thrown error, so a test can compare its kind, status or whole value. Exceptions of
// other types pass through and fail the test.
template <typename F>
VornCreditsError creditsErrorOf(F&& call)
{
    try {
        call();
    } catch (const VornCreditsError& error) {
        return error;
    }
    ADD_FAILURE() << "no VornCreditsError";
    // Something must be returned after the recorded failure; no test here expects this kind, so it
    // cannot match by chance.
    return VornCreditsError::signInCancelled();
}

const char* deviceStart =
    R"({"device_code":"dev-1","user_code":"AB-CD","verification_uri":"https://p.example/device","verification_uri_complete":"https://p.example/device?code=AB-CD","expires_in":600,"interval":5})";

using VornCreditsGatewayTest = CreditsTest;

TEST_F(VornCreditsGatewayTest, DeviceStartSendsClientWithoutTokenOrAppHeader)
{
    gateway().answer("POST /v1/device/code", 200, deviceStart);
    // Saved beforehand to show that starting a sign-in leaves it out of the request.
    manager().saveToken("secret");
    const auto start = manager().startDeviceSignIn("VornKelo");
    EXPECT_EQ(start.deviceCode, "dev-1");
    const auto seen = gateway().seen();
    ASSERT_EQ(seen.size(), 1U);
    // The client value is the app name followed by " Linux".
    EXPECT_EQ(VornJson::parse(seen[0].body), (nlohmann::json{{"client", "VornKelo Linux"}}));
    EXPECT_EQ(seen[0].contentType, "application/json");
    EXPECT_FALSE(seen[0].authorization);
    EXPECT_FALSE(seen[0].appHeader);

    // No session is involved yet, so a 401 keeps its status and body instead of becoming
    // unauthorized.
    gateway().answer("POST /v1/device/code", 401, "nope");
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().startDeviceSignIn("x"); }), VornCreditsError::serverError(401, "nope"));
    // Valid JSON without the required fields is a decoding error, not a VornCreditsError.
    gateway().answer("POST /v1/device/code", 200, R"({"device_code":"d"})");
    EXPECT_THROW((void)manager().startDeviceSignIn("x"), VornJson::Error);
}

TEST_F(VornCreditsGatewayTest, DevicePollOutcomes)
{
    using R = VornDevicePollResult;
    struct Case {
        int status;
        const char* body;
        std::optional<R> expected; // nothing: serverError with the status and body
    };
    // Error codes are matched with their exact case, so "Slow_Down" is unknown and becomes a
    // server error. invalid_grant counts as expired. An empty token is refused even with status
    // 200, and a token sent with a 401 is not taken.
    const Case cases[] = {
        {400, R"({"error":"authorization_pending"})", R::of(R::Kind::pending)},
        {400, R"({"error":"slow_down"})", R::of(R::Kind::slowDown)},
        {403, R"({"error":"access_denied"})", R::of(R::Kind::denied)},
        {400, R"({"error":"expired_token"})", R::of(R::Kind::expired)},
        {400, R"({"error":"invalid_grant"})", R::of(R::Kind::expired)},
        {400, R"({"error":"Slow_Down"})", std::nullopt},
        {400, R"({"error":"other"})", std::nullopt},
        {200, R"({"access_token":""})", std::nullopt},
        {200, "not json", std::nullopt},
        {401, R"({"access_token":"t"})", std::nullopt},
    };
    for (const auto& c : cases) {
        gateway().answer("POST /v1/device/token", c.status, c.body);
        if (c.expected) {
            EXPECT_EQ(manager().pollDeviceSignIn("dev-1"), *c.expected) << c.body;
        } else {
            EXPECT_EQ(creditsErrorOf([&] { (void)manager().pollDeviceSignIn("dev-1"); }),
                      VornCreditsError::serverError(c.status, c.body))
                << c.body;
        }
    }
    // None of the replies above may leave a token behind, not even the 401 that carried one.
    EXPECT_FALSE(manager().savedToken());
    // When a 200 reply holds both a token and an error, the token wins. Approval also saves it,
    // with no further call needed.
    gateway().answer("POST /v1/device/token", 200, R"({"access_token":"tok-9","error":"slow_down"})");
    EXPECT_EQ(manager().pollDeviceSignIn("dev-1"), R::approved(VornSecureBuffer(std::string_view("tok-9"))));
    EXPECT_EQ(manager().savedToken(), "tok-9");
    EXPECT_EQ(VornJson::parse(gateway().seen().back().body), (nlohmann::json{{"device_code", "dev-1"}}));
}

TEST_F(VornCreditsGatewayTest, RedeemSavesTokenAnd401IsAServerError)
{
    gateway().answer("POST /v1/connect/token", 401, "bad code");
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().redeemConnectCode("c", "v"); }), VornCreditsError::serverError(401, "bad code"));
    // A 200 whose token is under the wrong name is still a failure, and the error then carries
    // status 200. Nothing is saved.
    gateway().answer("POST /v1/connect/token", 200, R"({"token":"x"})");
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().redeemConnectCode("c", "v"); }).status(), 200);
    EXPECT_FALSE(manager().savedToken());
    gateway().answer("POST /v1/connect/token", 200, R"({"access_token":"tok-r"})");
    EXPECT_EQ(manager().redeemConnectCode("c", "v"), "tok-r");
    EXPECT_EQ(manager().savedToken(), "tok-r");
    EXPECT_EQ(VornJson::parse(gateway().seen().back().body), (nlohmann::json{{"code", "c"}, {"code_verifier", "v"}}));
}

TEST_F(VornCreditsGatewayTest, AuthorisedCallsNeedATokenBeforeAnythingElse)
{
    // The bad address stays unnoticed while no token is saved, because the token is checked first.
    // The same holds for the blank app name below.
    const auto broken = makeManager("not a url");
    EXPECT_EQ(creditsErrorOf([&] { (void)broken->fetchProfile(); }).kind(), Kind::notSignedIn);
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().saveAppBudget(" \n", 1, 1, std::nullopt); }).kind(), Kind::notSignedIn);
    EXPECT_EQ(creditsErrorOf([&] { manager().deleteAppBudget("a"); }).kind(), Kind::notSignedIn);
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().fetchAvailableAIProviders(); }).kind(), Kind::notSignedIn);
    EXPECT_TRUE(gateway().seen().empty());

    manager().saveToken("tok");
    // With a token present the blank name is reported as a 400, made up locally: the gateway sees
    // no request.
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().saveAppBudget(" \n", 1, 1, std::nullopt); }),
              VornCreditsError::serverError(400, "Missing app identifier."));
    // A token passed in gets past the first check, so the bad address now shows.
    EXPECT_EQ(creditsErrorOf([&] { (void)broken->fetchProfile(VornSecureBuffer(std::string_view("t"))); }).kind(), Kind::invalidGatewayURL);
    EXPECT_TRUE(gateway().seen().empty());
}

// Plain http is refused for a remote host, before a token could travel unencrypted. The rule also
// covers the device start, which sends none.
TEST_F(VornCreditsGatewayTest, GatewayMustBeHttpsOrLoopback)
{
    const auto plain = makeManager("http://example.com");
    EXPECT_EQ(creditsErrorOf([&] { (void)plain->fetchProfile(VornSecureBuffer(std::string_view("t"))); }).kind(), Kind::invalidGatewayURL);
    EXPECT_EQ(creditsErrorOf([&] { (void)plain->startDeviceSignIn("x"); }).kind(), Kind::invalidGatewayURL);
}

TEST_F(VornCreditsGatewayTest, ProfileHeadersStatusesAndDecoding)
{
    manager().saveToken("tok");
    gateway().answer("GET /v1/me", 200, R"({"available_micros":3000000,"email":"a@b.c"})");
    const auto profile = manager().fetchProfile();
    EXPECT_EQ(profile.availableMicros, 3'000'000);
    auto seen = gateway().seen().back();
    EXPECT_EQ(seen.authorization, "Bearer tok");
    EXPECT_EQ(seen.appHeader, manager().currentAppHeader());
    EXPECT_FALSE(seen.contentType);

    // An empty override is used as it is, not replaced by the saved token.
    (void)manager().fetchProfile(VornSecureBuffer());
    // Only the scheme is left: the token is empty, and trailing white space is not part of an HTTP
    // header value.
    EXPECT_EQ(gateway().seen().back().authorization, "Bearer");

    gateway().answer("GET /v1/me", 401, "{}");
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().fetchProfile(); }).kind(), Kind::unauthorized);
    // These bytes are not valid UTF-8, so the error keeps the status with an empty message.
    gateway().answer("GET /v1/me", 500, "\xff\xfe");
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().fetchProfile(); }), VornCreditsError::serverError(500, ""));
    // A balance of the wrong type is an error and does not fall back to a default.
    gateway().answer("GET /v1/me", 200, R"({"available_micros":"many"})");
    EXPECT_THROW((void)manager().fetchProfile(), VornJson::Error);
}

TEST_F(VornCreditsGatewayTest, SaveBudgetBodyAndLenientReply)
{
    manager().saveToken("tok");
    gateway().answer("PUT /v1/app-budgets", 200, R"({"app":"VornKelo","daily_limit_credits":5})");
    // The name is trimmed, the limit of 0 is sent as null, and the missing threshold is left out
    // of the body altogether. Null and absent are thus different requests.
    auto saved = manager().saveAppBudget(" VornKelo ", 0, 50, std::nullopt);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->dailyLimitCredits, 5);
    auto body = VornJson::parse(gateway().seen().back().body);
    EXPECT_EQ(body, (nlohmann::json{{"app", "VornKelo"}, {"daily_limit_credits", nullptr}, {"monthly_limit_credits", 50.0}}));
    EXPECT_EQ(gateway().seen().back().contentType, "application/json");

    (void)manager().saveAppBudget("a", 1, std::nullopt, -1);
    body = VornJson::parse(gateway().seen().back().body);
    // Must come before the next line: operator[] on a non-const JSON object adds a missing key as
    // null, so is_null alone would pass for an absent field.
    ASSERT_TRUE(body.contains("low_balance_threshold_credits"));
    EXPECT_TRUE(body["low_balance_threshold_credits"].is_null());

    // The budget may arrive bare, as above, or inside "budget" or "app_budget".
    gateway().answer("PUT /v1/app-budgets", 200, R"({"budget":{"app":"x","daily_limit_credits":2}})");
    EXPECT_EQ(manager().saveAppBudget("a", 1, 1, 1)->app, "x");
    gateway().answer("PUT /v1/app-budgets", 200, R"({"app_budget":{"app":"y"}})");
    EXPECT_EQ(manager().saveAppBudget("a", 1, 1, 1)->app, "y");
    // Once the status is 200 the save has succeeded, so an unusable body gives an empty result and
    // no exception. The last reply fails for lack of an app name.
    for (const char* reply : {R"({"other":1})", R"({"budget":null})", "", "[1]", R"({"budget":{"daily_limit_credits":1}})"}) {
        gateway().answer("PUT /v1/app-budgets", 200, reply);
        EXPECT_FALSE(manager().saveAppBudget("a", 1, 1, 1)) << reply;
    }
    gateway().answer("PUT /v1/app-budgets", 401, "");
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().saveAppBudget("a", 1, 1, 1); }).kind(), Kind::unauthorized);
    gateway().answer("PUT /v1/app-budgets", 422, "too high");
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().saveAppBudget("a", 1, 1, 1); }), VornCreditsError::serverError(422, "too high"));
}

TEST_F(VornCreditsGatewayTest, DeleteBudgetEncodesTheAppIntoOneSegment)
{
    manager().saveToken("tok");
    gateway().answerOtherPaths(204, "");
    // The name is trimmed, then "/" becomes %2F and the space %20. Unencoded, the slash would
    // split the name into two path segments. The raw target is checked, since a decoded path would
    // hide the difference.
    manager().deleteAppBudget("  a/b c ");
    EXPECT_EQ(gateway().rawTargets().back(), "/v1/app-budgets/a%2Fb%20c");
    gateway().answerOtherPaths(401, "");
    EXPECT_EQ(creditsErrorOf([&] { manager().deleteAppBudget("a?#"); }).kind(), Kind::unauthorized);
    // Left as they are, "?" would start a query and "#" a fragment, cutting the name down to "a".
    EXPECT_EQ(gateway().rawTargets().back(), "/v1/app-budgets/a%3F%23");
}

TEST_F(VornCreditsGatewayTest, ProviderListing)
{
    manager().saveToken("tok");
    gateway().answer("GET /v1/ai/models", 200,
                     R"({"credit_unit_micros":1000,"providers":[{"id":"p","name":"P","description":"","status":"ok","price_multiplier":1,"hold_usd":0.1,"models":["m"]}],"aliases":["a"]})");
    EXPECT_EQ(manager().fetchAvailableAIProviders().providers.at(0).models, std::vector<std::string>{"m"});
    // Unlike the reply to a budget save, this one is decoded strictly: without "aliases" the call
    // throws.
    gateway().answer("GET /v1/ai/models", 200, R"({"credit_unit_micros":1000,"providers":[]})");
    EXPECT_THROW((void)manager().fetchAvailableAIProviders(), VornJson::Error);
    gateway().answer("GET /v1/ai/models", 401, "");
    EXPECT_EQ(creditsErrorOf([&] { (void)manager().fetchAvailableAIProviders(); }).kind(), Kind::unauthorized);
}

TEST_F(VornCreditsGatewayTest, SignOutTellsTheGatewayAndAlwaysForgetsTheToken)
{
    manager().signOut(); // no token: nothing sent
    EXPECT_TRUE(gateway().seen().empty());

    manager().saveToken("tok");
    // The gateway is told first, with the token still in hand, but its failure does not keep the
    // token from being removed.
    gateway().answer("POST /v1/logout", 500, "");
    manager().signOut();
    ASSERT_EQ(gateway().seen().size(), 1U);
    EXPECT_EQ(gateway().seen()[0].authorization, "Bearer tok");
    EXPECT_FALSE(manager().savedToken());

    // Here the request gets no reply at all, and the token must go all the same.
    const auto unreachable = makeManager("http://127.0.0.1:9");
    unreachable->saveToken("tok2");
    unreachable->signOut();
    EXPECT_FALSE(unreachable->savedToken());
}

TEST_F(VornCreditsGatewayTest, TransportFailuresPassUnchanged)
{
    const auto unreachable = makeManager("http://127.0.0.1:9");
    // The token is passed in because none is saved; otherwise the call would stop at notSignedIn
    // before reaching the network. The failure arrives as VornHttpError, not wrapped in a
    // VornCreditsError.
    EXPECT_THROW((void)unreachable->fetchProfile(VornSecureBuffer(std::string_view("t"))), VornHttpError);
}

} // namespace
