/*
 * Runs the account store against a scripted gateway and a hand-moved clock, covering refresh,
 * health rules, live balances, budget changes, and sign-in by device code, browser or pasted
 * token. Each test scripts gateway replies, builds a store on the shared manager and clock, calls
 * it, and checks a copy of its state along with the requests, saved token or opened pages. Device
 * and browser sign-ins run on threads of the store, so tests join them with waitForSignInThreads
 * or poll with eventually before checking results. Objects captured by a sleeper are declared
 * before the store, so that they outlive its threads.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CreditsTestSupport.h"
#include "ManualClock.h"
#include "vornkit/credits/VornCreditsAccountStore.h"
#include "vornkit/credits/VornCreditsError.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/net/VornURL.h"

namespace {

using namespace std::chrono_literals;
using Health = VornCreditsHealthStatus;

const char* profileJSON = R"({"available_micros":5000000,"email":"u@example.com"})";
const char* providersJSON =
    R"({"credit_unit_micros":1000,"providers":[{"id":"p","name":"P","description":"","status":"ok","price_multiplier":1,"hold_usd":0.1,"models":["m"]}],"aliases":[]})";

// Both numbers go in unquoted, as JSON numbers, and the caller picks them to steer expiry and
// polling pace. The rest is fixed, so a test can compare the opened page with
// verification_uri_complete.
std::string deviceStartReply(int expiresIn, int interval)
{
    return R"({"device_code":"dev-1","user_code":"AB-CD","verification_uri":"https://p.example/device","verification_uri_complete":"https://p.example/device?code=AB-CD","expires_in":)" +
           std::to_string(expiresIn) + R"(,"interval":)" + std::to_string(interval) + "}";
}

// Polls from the calling thread, up to 2000 tries 5 ms apart, so a condition that stays false
// fails after roughly 10 s or a little more. The predicate runs many times and must take whatever
// locks its data needs.
template <typename Predicate>
bool eventually(Predicate predicate)
{
    for (int i = 0; i < 2000; ++i) {
        if (predicate()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    // Catches a condition that came true during the last sleep.
    return predicate();
}

// Device polls without real waiting: each interval is recorded and moves the clock on.
class RecordingSleeper {
public:
    explicit RecordingSleeper(ManualClock& clock) : m_clock(clock) {}
    // The returned callable captures this, so the RecordingSleeper must outlive the store it is
    // given to. It runs on the store's sign-in thread, not on the test's.
    VornCreditsAccountStore::Sleeper sleeper()
    {
        return [this](std::chrono::seconds interval, VornCreditsSignInCancellation& cancellation) {
            {
                // Guards the list against a test thread calling intervals() meanwhile. The inner
                // block drops the lock before the clock is moved.
                std::lock_guard lock(m_mutex);
                m_intervals.push_back(interval.count());
            }
            // Without this step a gateway that keeps answering "authorization_pending" would never
            // bring the device code to its expiry, as no real time is spent here.
            m_clock.advance(interval);
            // False tells the store that the wait ended by cancellation.
            return !cancellation.isCancelled();
        };
    }
    // Returns a copy made under the lock, so the caller can compare it without holding anything.
    std::vector<long> intervals()
    {
        std::lock_guard lock(m_mutex);
        return m_intervals;
    }

private:
    ManualClock& m_clock;
    std::mutex m_mutex;
    std::vector<long> m_intervals;
};

// Gives each test working profile and provider replies, so the refresh after a sign-in succeeds
// unless the test scripts something else for those paths.
class VornCreditsAccountStoreTest : public CreditsTest {
protected:
    void SetUp() override
    {
        // The override replaces the base set-up for GoogleTest, so it has to be called by hand.
        CreditsTest::SetUp();
        gateway().answer("GET /v1/me", 200, profileJSON);
        gateway().answer("GET /v1/ai/models", 200, providersJSON);
    }
    // Stores made in one test share the manager, and with it the saved token, but each has its own
    // state. The browser timeout of 20 s bounds a sign-in that nobody completes; tests that poll
    // for a device token pass their own sleeper.
    std::unique_ptr<VornCreditsAccountStore> makeStore(VornCreditsAccountStore::Sleeper sleeper = {})
    {
        VornCreditsAccountStore::Options options;
        options.browserSignInTimeout = 20s;
        options.sleeper = std::move(sleeper);
        return std::make_unique<VornCreditsAccountStore>(manager(), m_clock, options);
    }

    // Read by the stores and moved by tests and RecordingSleeper. Because it stands still in
    // between, lastSyncedAt can be compared for equality with now().
    ManualClock m_clock;
};

TEST_F(VornCreditsAccountStoreTest, RefreshSettlesAgainstTheSavedToken)
{
    auto store = makeStore();
    EXPECT_EQ(store->healthStatus(), Health::disconnected);
    EXPECT_EQ(store->currentAppName(), "VornKelo");
    // With no token saved, a refresh still counts as a sync: it sets lastSyncedAt but sends no
    // request.
    store->refresh();
    auto state = store->state();
    EXPECT_FALSE(state.isSignedIn);
    EXPECT_EQ(state.lastSyncedAt, m_clock.now());
    EXPECT_TRUE(gateway().seen().empty());

    // Fresh and in step: nothing to do until the age is reached or a token appears.
    m_clock.advance(299s);
    // The age is 299 s, below the limit of 300, and a signed-out state agrees with a missing
    // token, so lastSyncedAt stays 299 s behind the clock.
    store->refreshIfStale(300);
    EXPECT_EQ(store->state().lastSyncedAt, m_clock.now() - 299s);
    manager().saveToken("tok"); // saved by another app of the suite
    // The age is still 299 s, so what sets off this refresh is the mismatch between the saved
    // token and the signed-out state.
    store->refreshIfStale(300);
    state = store->state();
    EXPECT_TRUE(state.isSignedIn);
    ASSERT_TRUE(state.profile);
    EXPECT_EQ(state.profile->email, "u@example.com");
    ASSERT_EQ(state.activeAIProviders.size(), 1U);
    EXPECT_FALSE(state.isRefreshing);
    EXPECT_EQ(store->healthStatus(), Health::healthy);

    // A rejected token signs out with the session text; the providers and the token stay.
    gateway().answer("GET /v1/me", 401, "");
    store->refresh();
    state = store->state();
    EXPECT_FALSE(state.isSignedIn);
    EXPECT_FALSE(state.profile);
    EXPECT_EQ(state.lastError, VornCreditsError::unauthorized().description());
    EXPECT_EQ(state.activeAIProviders.size(), 1U);
    EXPECT_TRUE(manager().savedToken());

    // Any other failure keeps the signed-in state.
    gateway().answer("GET /v1/me", 200, profileJSON);
    // Brings back the signed-in state that the 401 removed; otherwise the 503 below would have
    // nothing to keep.
    store->refresh();
    gateway().answer("GET /v1/me", 503, "down");
    store->refresh();
    state = store->state();
    EXPECT_TRUE(state.isSignedIn);
    EXPECT_TRUE(state.profile);
    EXPECT_EQ(state.lastError, "HTTP 503: down");
}

// Checks the rules on a bare state, without a store. Every case starts signed in with a balance of
// one micro and changes only what its rule looks at, so the result comes from that rule.
TEST_F(VornCreditsAccountStoreTest, HealthRules)
{
    // Builds a budget for "VornKelo" and lets the case set the fields that matter; the others keep
    // their defaults.
    const auto budget = [](auto change) {
        VornAppBudgetStatus b;
        b.app = "VornKelo";
        change(b);
        return b;
    };
    struct Case {
        const char* name;
        std::function<void(VornCreditAccountProfile&)> change;
        Health expected;
    };
    // Spending 8 of a daily 10 is exactly 80% and already warns, while the same 8 against a cap of
    // 0 stays healthy, so 0 acts as no cap. "CRITICAL" shows that severity ignores case, and
    // "info" that a lesser severity still gives a warning. The last case finds its budget in the
    // list by app name, again ignoring case.
    const Case cases[] = {
        {"no balance", [](auto& p) { p.availableMicros = 0; }, Health::critical},
        {"one micro", [](auto&) {}, Health::healthy},
        {"exceeded", [&](auto& p) { p.currentAppBudget = budget([](auto& b) { b.exceeded = true; }); }, Health::critical},
        {"critical warning", [](auto& p) { p.budgetWarnings = {{{"k", "CRITICAL", std::nullopt, "m"}}}; }, Health::critical},
        {"other warning", [](auto& p) { p.budgetWarnings = {{{"k", "info", std::nullopt, "m"}}}; }, Health::warning},
        {"daily 80%", [&](auto& p) { p.currentAppBudget = budget([](auto& b) { b.dailyLimitCredits = 10, b.spentTodayCredits = 8; }); }, Health::warning},
        {"daily cap 0", [&](auto& p) { p.currentAppBudget = budget([](auto& b) { b.dailyLimitCredits = 0, b.spentTodayCredits = 8; }); }, Health::healthy},
        {"low balance", [](auto& p) { p.lowBalance = true; }, Health::warning},
        {"listed budget in other case",
         [&](auto& p) { p.appBudgets = {{budget([](auto& b) { b.app = "VORNKELO", b.nearLimit = true; })}}; }, Health::warning},
    };
    for (const auto& c : cases) {
        VornCreditsAccountState state;
        state.isSignedIn = true;
        VornCreditAccountProfile profile;
        // One micro is the smallest balance that is not critical by itself, so it cannot mask the
        // rule under test.
        profile.availableMicros = 1;
        c.change(profile);
        state.profile = profile;
        EXPECT_EQ(state.healthStatus("VornKelo"), c.expected) << c.name;
    }
}

TEST_F(VornCreditsAccountStoreTest, LiveBalanceBuildsOrUpdatesTheProfile)
{
    auto store = makeStore();
    int changes = 0;
    // Counting notifications shows that an ignored call is silent, which the state alone would not
    // reveal.
    store->addObserver([&](const VornCreditsAccountState&) { ++changes; });
    // A missing first value and a NaN second one leave nothing usable, so no profile is built and
    // observers are not called.
    store->applyLiveBillingBalance(std::nullopt, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(changes, 0);
    // 1.5 × 1,000,000 gives 1,500,000 micros. The balance alone builds a profile and marks the
    // state signed in, though no token is saved, and it is small enough to count as low.
    store->applyLiveBillingBalance(1.5, std::nullopt);
    auto state = store->state();
    EXPECT_TRUE(state.isSignedIn);
    EXPECT_EQ(state.profile->availableMicros, 1'500'000);
    EXPECT_TRUE(state.profile->lowBalance);
    EXPECT_EQ(state.lastSyncedAt, m_clock.now());

    auto fresh = makeStore();
    // The second argument is in a smaller unit: 3000 × 1,000 gives 3,000,000 micros.
    fresh->applyLiveBillingBalance(std::nullopt, 3000);
    EXPECT_EQ(fresh->state().profile->availableMicros, 3'000'000);
    // Here a profile exists already and is updated. A balance of 2.0 is not low, while 1.5 above
    // was.
    fresh->applyLiveBillingBalance(2.0, std::nullopt);
    EXPECT_FALSE(fresh->state().profile->lowBalance);
}

TEST_F(VornCreditsAccountStoreTest, BudgetChangesFallBackToTheAppNameAndRefresh)
{
    manager().saveToken("tok");
    auto store = makeStore();
    gateway().answer("PUT /v1/app-budgets", 200, "{}");
    // A name of only white space is replaced by the store's app name; passed straight to the
    // manager it would be refused with a 400. The reply "{}" holds no budget, yet the save counts
    // as done.
    EXPECT_TRUE(store->saveAppBudget(std::string(" \n"), 5, std::nullopt, std::nullopt));
    const auto seen = gateway().seen();
    // Stops the test before seen[1] is read out of range. It is a lower bound because the refresh
    // after the save may ask for more than the profile.
    ASSERT_GE(seen.size(), 2U);
    EXPECT_NE(seen[0].body.find("\"app\":\"VornKelo\""), std::string::npos);
    EXPECT_EQ(seen[1].path, "/v1/me");
    EXPECT_FALSE(store->state().isSavingBudget);

    // The DELETE path has no scripted answer of its own, so this general one reaches it. The
    // failure must still reset isSavingBudget, or the store would look busy from then on.
    gateway().answerOtherPaths(500, "no");
    EXPECT_FALSE(store->deleteAppBudget(std::string("x")));
    EXPECT_EQ(store->state().lastError, "HTTP 500: no");
    EXPECT_FALSE(store->state().isSavingBudget);
}

TEST_F(VornCreditsAccountStoreTest, DevicePollingSlowsDownAndSignsIn)
{
    gateway().answer("POST /v1/device/code", 200, deviceStartReply(600, 5));
    // The replies are used in order, one for each poll: one pending, five slow_down, then the
    // token.
    gateway().answers("POST /v1/device/token", {{400, R"({"error":"authorization_pending"})"},
                                                {400, R"({"error":"slow_down"})"},
                                                {400, R"({"error":"slow_down"})"},
                                                {400, R"({"error":"slow_down"})"},
                                                {400, R"({"error":"slow_down"})"},
                                                {400, R"({"error":"slow_down"})"},
                                                {200, R"({"access_token":"device-token"})"}});
    RecordingSleeper sleeper(m_clock);
    auto store = makeStore(sleeper.sleeper());
    store->startDeviceSignIn();
    EXPECT_TRUE(store->state().isSigningIn);
    // Joins the polling thread, so the interval list and the state below are final.
    store->waitForSignInThreads();

    // A wait comes before every poll, the first included, hence seven waits for seven replies.
    // Pending keeps the 5 s of the start reply, and each slow_down adds 3: 8, 11, 14, 17, 20.
    EXPECT_EQ(sleeper.intervals(), (std::vector<long>{5, 5, 8, 11, 14, 17, 20}));
    const auto state = store->state();
    EXPECT_TRUE(state.isSignedIn);
    EXPECT_FALSE(state.isSigningIn);
    EXPECT_FALSE(state.pendingDeviceSignIn);
    EXPECT_FALSE(state.lastError);
    EXPECT_EQ(manager().savedToken(), "device-token");
    EXPECT_EQ(m_opener.opened(), std::vector<std::string>{"https://p.example/device?code=AB-CD"});
}

TEST_F(VornCreditsAccountStoreTest, DeviceCodeExpiresAtTheShortestLifetime)
{
    // The reply offers 30 s of life and a 1 s interval, but the store raises them to 60 s and 3 s.
    // With each wait moving the clock by 3 s, the code expires after 20 waits.
    gateway().answer("POST /v1/device/code", 200, deviceStartReply(30, 1));
    gateway().answer("POST /v1/device/token", 400, R"({"error":"authorization_pending"})");
    RecordingSleeper sleeper(m_clock);
    auto store = makeStore(sleeper.sleeper());
    store->startDeviceSignIn();
    store->waitForSignInThreads();
    EXPECT_EQ(sleeper.intervals(), std::vector<long>(20, 3)); // 60 s at one poll every 3 s
    const auto state = store->state();
    EXPECT_EQ(state.lastError, "Device approval code expired.");
    EXPECT_FALSE(state.isSigningIn);
    EXPECT_FALSE(state.pendingDeviceSignIn);
}

// One store goes through three sign-ins in a row, each joined before the next starts, so each
// error comes from its own run and not from a cancellation.
TEST_F(VornCreditsAccountStoreTest, DeviceDeniedAndFailuresEndWithTheirText)
{
    RecordingSleeper sleeper(m_clock);
    auto store = makeStore(sleeper.sleeper());
    gateway().answer("POST /v1/device/code", 200, deviceStartReply(600, 5));
    gateway().answer("POST /v1/device/token", 403, R"({"error":"access_denied"})");
    store->startDeviceSignIn();
    store->waitForSignInThreads();
    EXPECT_EQ(store->state().lastError, "Device connection was denied.");

    // The device code reply scripted above still applies; only the poll now fails, with a status
    // that ends the sign-in at once.
    gateway().answer("POST /v1/device/token", 500, "boom");
    store->startDeviceSignIn();
    store->waitForSignInThreads();
    EXPECT_EQ(store->state().lastError, "HTTP 500: boom");

    // Trailing text makes the start reply invalid JSON, so this sign-in fails before any poll.
    // Only the presence of an error is checked, not its wording, and isSigningIn must be cleared
    // on this path too.
    gateway().answer("POST /v1/device/code", 200, deviceStartReply(600, 5) + "garbage");
    store->startDeviceSignIn();
    store->waitForSignInThreads();
    EXPECT_TRUE(store->state().lastError);
    EXPECT_FALSE(store->state().isSigningIn);
}

TEST_F(VornCreditsAccountStoreTest, CancelledDeviceSignInLeavesNoErrorAndNeverClearsANewerOne)
{
    gateway().answer("POST /v1/device/code", 200, deviceStartReply(600, 5));
    gateway().answer("POST /v1/device/token", 400, R"({"error":"authorization_pending"})");
    // Guards calls and releaseFirst, which the test and both sign-in threads use.
    std::mutex mutex;
    std::condition_variable released;
    bool releaseFirst = false;
    int calls = 0;
    auto store = makeStore([&](std::chrono::seconds, VornCreditsSignInCancellation& cancellation) {
        int call = 0;
        {
            std::lock_guard lock(mutex);
            // Keeps the number this call got, since the other sign-in may raise the counter once
            // the lock is gone.
            call = ++calls;
        }
        if (call == 1) {
            // The first sign-in is stuck past its cancellation until the test lets it go.
            std::unique_lock lock(mutex);
            // Checking the flag makes spurious wake-ups harmless and lets the call through if the
            // release came before the wait.
            released.wait(lock, [&] { return releaseFirst; });
            return false;
        }
        // Far longer than the test needs, so the second sign-in is still pending when the state is
        // checked.
        return cancellation.waitFor(60s);
    });
    store->startDeviceSignIn();
    // The second sign-in may start only once the first is inside the sleeper; otherwise call
    // number 1 might not belong to the first.
    ASSERT_TRUE(eventually([&] { std::lock_guard lock(mutex); return calls == 1; }));
    store->startDeviceSignIn();
    ASSERT_TRUE(eventually([&] { std::lock_guard lock(mutex); return calls == 2; }));
    ASSERT_TRUE(eventually([&] { return store->state().pendingDeviceSignIn.has_value(); }));
    {
        std::lock_guard lock(mutex);
        releaseFirst = true;
    }
    released.notify_all();
    std::this_thread::sleep_for(50ms); // let the first one run its final step
    auto state = store->state();
    // These checks fail if the first sign-in, on its way out, resets the state without making sure
    // it is still the current one.
    EXPECT_TRUE(state.isSigningIn);
    EXPECT_TRUE(state.pendingDeviceSignIn);
    EXPECT_FALSE(state.lastError);

    // The state is cleared by the time the call returns, before the thread is joined. The check
    // after the join makes sure the ending thread does not write its cancellation as an error.
    store->cancelPendingSignIn();
    state = store->state();
    EXPECT_FALSE(state.isSigningIn);
    EXPECT_FALSE(state.pendingDeviceSignIn);
    store->waitForSignInThreads();
    EXPECT_FALSE(store->state().lastError);
}

TEST_F(VornCreditsAccountStoreTest, PastedTokens)
{
    gateway().answer("POST /v1/device/code", 200, deviceStartReply(600, 5));
    gateway().answer("POST /v1/device/token", 400, R"({"error":"authorization_pending"})");
    auto store = makeStore([](std::chrono::seconds, VornCreditsSignInCancellation& c) { return c.waitFor(60s); });
    store->startDeviceSignIn();
    ASSERT_TRUE(eventually([&] { return store->state().pendingDeviceSignIn.has_value(); }));

    // White space alone is refused before the running device sign-in is touched, so a slip while
    // pasting does not cost the user the pending approval.
    EXPECT_FALSE(store->saveManualToken(" \n "));
    EXPECT_EQ(store->state().lastError, "Please paste a valid ZarquelOn token.");
    EXPECT_TRUE(store->state().isSigningIn); // the running sign-in goes on

    // The token is trimmed to "pasted" and saved, and the device sign-in is cancelled. The join
    // then returns without sitting out the 60 s wait, and no error is left behind.
    EXPECT_TRUE(store->saveManualToken("  pasted\n"));
    store->waitForSignInThreads();
    const auto state = store->state();
    EXPECT_FALSE(state.isSigningIn);
    EXPECT_FALSE(state.lastError);
    EXPECT_EQ(manager().savedToken(), "pasted");
}

TEST_F(VornCreditsAccountStoreTest, TokenPresenceFollowsTheAccountFile)
{
    auto store = makeStore();
    EXPECT_FALSE(store->hasToken());
    // The entry is written by hand under "account-token " plus the gateway URL, the key that ties
    // a token to its gateway. In the raw string \n is a JSON escape, so the decoded value is a
    // space, a newline and a space.
    std::filesystem::create_directories(accountPath().parent_path());
    // A blank entry is no token.
    VornTestFiles::writeText(accountPath(),
                             R"({"account-token )" + manager().resolvedGatewayURL() + R"(":" \n "})");
    EXPECT_FALSE(store->hasToken());
    EXPECT_FALSE(manager().hasToken());
    // Saved through the manager after the store was built, so the store has to look at the file
    // again to see it. The blanks around the token are trimmed.
    manager().saveToken(" tok ");
    EXPECT_TRUE(store->hasToken());
    EXPECT_TRUE(manager().hasToken());
    EXPECT_EQ(store->savedToken(), "tok");
    gateway().answer("POST /v1/logout", 200, "{}");
    store->signOut();
    EXPECT_FALSE(store->hasToken());
    EXPECT_FALSE(manager().hasToken());
}

TEST_F(VornCreditsAccountStoreTest, BrowserSignInThroughTheStoreKeepsOtherGatewaysTokens)
{
    std::filesystem::create_directories(accountPath().parent_path());
    // An entry for another gateway, which both the save and the sign-out below must leave alone.
    VornTestFiles::writeText(accountPath(), R"({"account-token https://other.example":"other-token"})");
    gateway().answer("POST /v1/connect/token", 200, R"({"access_token":"browser-token"})");
    gateway().answer("POST /v1/logout", 200, "{}");
    auto store = makeStore();
    store->startOneClickSignIn();
    ASSERT_TRUE(eventually([&] { return store->state().pendingConnectURL.has_value(); }));
    const auto url = VornURL::parse(*store->state().pendingConnectURL);
    ASSERT_TRUE(url);
    VornHttpRequest request;
    // Plays the browser's part by calling the loopback redirect address with the state value taken
    // from the connect URL. Any code will do, since the scripted gateway does not check it.
    request.url = *url->firstQueryValue("redirect_uri") + "/?code=c&state=" + *url->firstQueryValue("state");
    EXPECT_EQ(m_http.send(request).status, 200);
    store->waitForSignInThreads();

    auto state = store->state();
    EXPECT_TRUE(state.isSignedIn);
    EXPECT_FALSE(state.isSigningIn);
    EXPECT_FALSE(state.pendingConnectURL);
    EXPECT_EQ(manager().savedToken(), "browser-token");
    // Only the owner may read or write the file that holds the tokens.
    EXPECT_EQ(VornTestFiles::modeOf(accountPath()), 0600U);

    store->signOut();
    state = store->state();
    EXPECT_FALSE(state.isSignedIn);
    EXPECT_FALSE(state.profile);
    EXPECT_FALSE(manager().savedToken());
    const auto members = VornCreditsAccountFile::decode(VornTestFiles::readText(accountPath()));
    ASSERT_TRUE(members);
    // Signing out removes just this gateway's entry; the file stays, with the other token as its
    // single member.
    EXPECT_EQ(members->at("account-token https://other.example"), "other-token");
    EXPECT_EQ(members->size(), 1U);
}

TEST_F(VornCreditsAccountStoreTest, SecondBrowserSignInOrSignOutCancelsSilently)
{
    auto store = makeStore();
    store->startOneClickSignIn();
    ASSERT_TRUE(eventually([&] { return store->state().pendingConnectURL.has_value(); }));
    // Kept to tell the two sign-ins apart: each has its own connect URL, so a different one means
    // the second has taken over.
    const std::string first = *store->state().pendingConnectURL;
    store->startOneClickSignIn();
    ASSERT_TRUE(eventually([&] { auto s = store->state(); return s.pendingConnectURL && *s.pendingConnectURL != first; }));
    // Gives the cancelled first sign-in time to end; if it reported its cancellation, lastError
    // would be set below.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(store->state().isSigningIn);
    EXPECT_FALSE(store->state().lastError);

    // No token was saved, so this only ends the running sign-in, yet it counts as a sync and sets
    // lastSyncedAt.
    store->signOut();
    store->waitForSignInThreads();
    const auto state = store->state();
    EXPECT_FALSE(state.isSigningIn);
    EXPECT_FALSE(state.isSignedIn);
    EXPECT_FALSE(state.lastError);
    EXPECT_EQ(state.lastSyncedAt, m_clock.now());
}

TEST_F(VornCreditsAccountStoreTest, SignInThreadsLeaveAsTheyEndAndTheStoreDoesNotWaitOnAReadingClient)
{
    auto store = makeStore();
    std::string previous;
    for (int i = 0; i < 3; ++i) { // each new sign-in cancels the one before
        store->startOneClickSignIn();
        // Takes one copy of the state, so the test for a value and the comparison see the same
        // URL. previous starts empty, so the first URL counts as new.
        ASSERT_TRUE(eventually([&] { auto s = store->state(); return s.pendingConnectURL && *s.pendingConnectURL != previous; }));
        previous = *store->state().pendingConnectURL;
    }
    // Cancelled threads need a moment to end, and each must then drop out of the count, leaving
    // the running sign-in.
    EXPECT_TRUE(eventually([&] { return store->signInThreadCount() == 1; })) << store->signInThreadCount();

    // A client holds the running sign-in's loopback connection, sending a byte at a time and never a line end.
    const auto redirect = VornURL::parse(*VornURL::parse(previous)->firstQueryValue("redirect_uri"));
    ASSERT_TRUE(redirect && redirect->port);
    std::atomic<int> sent = 0;
    std::atomic<bool> stop = false;
    std::thread client([&] {
        VornFileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(*redirect->port);
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return;
        }
        for (int i = 0; i < 100 && !stop; ++i) { // at most 10 s
            // MSG_NOSIGNAL turns a send on a closed connection into an error return; the default
            // SIGPIPE would end the whole test process.
            if (::send(fd.get(), "G", 1, MSG_NOSIGNAL) != 1) {
                return;
            }
            ++sent;
            std::this_thread::sleep_for(100ms);
        }
    });
    // Three bytes out mean the client has connected and is still sending when the store is
    // destroyed.
    ASSERT_TRUE(eventually([&] { return sent >= 3; }));
    const auto before = std::chrono::steady_clock::now();
    store.reset();
    // The 2 s limit is well below both the client's 10 s and the browser timeout of 20 s, so
    // passing shows that destruction waited for neither.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    stop = true;
    client.join();
}

TEST_F(VornCreditsAccountStoreTest, PortalPagesOpenFromTheProfileOrTheDefault)
{
    auto store = makeStore();
    // No profile exists yet, so the default address is used. The Turkish page has no language part
    // in its path, while the English one sits under /en.
    store->openTopUpPage(VornLanguage::tr);
    store->applyLiveBillingBalance(5.0, std::nullopt);
    store->openBudgetsPage(VornLanguage::en);
    EXPECT_EQ(m_opener.opened(), (std::vector<std::string>{"https://zarquelon.com/kredi", "https://zarquelon.com/en/usage"}));
}

} // namespace
