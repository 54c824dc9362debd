/*
 * Runs the account store behind its UI source against canned gateway answers. Actions such as
 * refresh, signOut and saveAppBudget are queued on a worker, so each test calls waitUntilIdle
 * before it reads a result. What comes back is checked in three ways: the snapshot, the completion
 * callbacks and the requests the gateway has seen.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../CreditsTestSupport.h"
#include "ManualClock.h"
#include "vornkit/credits/VornCreditsAccountStore.h"
#include "vornkit/credits/ui/VornCreditsAccountStoreSource.h"

namespace {

// The clock is a fixture member so that it outlives the store each test body creates with it.
// Within a body the store comes before the source that refers to it, so the source is destroyed
// first.
class VornCreditsAccountStoreSourceTest : public CreditsTest {
protected:
    ManualClock m_clock;
};

TEST_F(VornCreditsAccountStoreSourceTest, RunsTheStoresActionsOffTheCallerAndMapsItsState)
{
    gateway().answer("GET /v1/me", 200,
                     R"({"available_micros":2500000,"credit_unit_micros":1000,"email":"u@example.com"})");
    gateway().answer("GET /v1/ai/models", 200, R"({"providers":[]})");
    VornCreditsAccountStore store(manager(), m_clock);
    VornCreditsAccountStoreSource source(store);
    // Atomic because observers may be called from the worker while the test thread is still
    // running.
    std::atomic<int> changes = 0;
    (void)source.addObserver([&] { ++changes; });

    EXPECT_FALSE(source.snapshot().isSignedIn);
    EXPECT_EQ(source.snapshot().health, VornCreditsHealth::disconnected);
    // The token goes in through the manager, not through the source, so the refresh has to pick it
    // up from there.
    manager().saveToken("tok");
    source.refresh();
    source.waitUntilIdle();
    const VornCreditsCardSnapshot snapshot = source.snapshot();
    EXPECT_TRUE(snapshot.isSignedIn);
    EXPECT_TRUE(snapshot.hasProfile);
    EXPECT_EQ(snapshot.email, "u@example.com");
    EXPECT_EQ(snapshot.availableMicros, 2'500'000);
    EXPECT_EQ(snapshot.creditUnitMicros, 1000);
    EXPECT_EQ(snapshot.currentAppName, "VornKelo");
    EXPECT_FALSE(snapshot.isRefreshing);
    EXPECT_GT(changes.load(), 0);

    source.signOut();
    source.waitUntilIdle();
    EXPECT_FALSE(source.snapshot().isSignedIn);
}

TEST_F(VornCreditsAccountStoreSourceTest, BudgetChangesReportTheStoresAnswerFromTheWorker)
{
    gateway().answer("GET /v1/me", 200, R"({"available_micros":1000,"credit_unit_micros":1000})");
    gateway().answer("GET /v1/ai/models", 200, R"({"providers":[]})");
    // Answers are handed out in order: the first PUT succeeds, the second gets a 500. That is what
    // makes the expected results true, then false.
    gateway().answers("PUT /v1/app-budgets", {{200, R"({"app":"VornKelo","daily_limit_credits":5})"}, {500, "{}"}});
    gateway().answer("DELETE /v1/app-budgets/VornKelo", 500, "{}");
    VornCreditsAccountStore store(manager(), m_clock);
    VornCreditsAccountStoreSource source(store);
    manager().saveToken("tok");

    // A plain vector is enough because it is read only after waitUntilIdle, when the queued
    // callbacks have run.
    std::vector<bool> answers;
    source.saveAppBudget(5, std::nullopt, [&](bool ok) { answers.push_back(ok); });
    source.waitUntilIdle();
    source.saveAppBudget(7, 70, [&](bool ok) { answers.push_back(ok); });
    source.waitUntilIdle();
    source.deleteAppBudget([&](bool ok) { answers.push_back(ok); });
    source.waitUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(source.isSavingBudget());

    // Without this flag the loop would pass even if no PUT had been sent at all.
    bool sawPut = false;
    for (const SeenRequest& request : gateway().seen()) {
        if (request.method != "PUT")
            continue;
        sawPut = true;
        EXPECT_NE(request.body.find("VornKelo"), std::string::npos) << request.body;
        // The body must name the app but carry no warning kind, since only caps are meant to be
        // written.
        EXPECT_EQ(request.body.find("low_balance"), std::string::npos) << request.body;
    }
    EXPECT_TRUE(sawPut);
}

TEST_F(VornCreditsAccountStoreSourceTest, PastedConnectionCodeSignsInAndEveryObserverHears)
{
    gateway().answer("GET /v1/me", 200, R"({"available_micros":3000,"credit_unit_micros":1000})");
    gateway().answer("GET /v1/ai/models", 200, R"({"providers":[]})");
    VornCreditsAccountStore store(manager(), m_clock);
    VornCreditsAccountStoreSource source(store);
    std::atomic<int> first = 0;
    std::atomic<int> second = 0;
    // Removed before any action starts, so its counter must stay at exactly 0 while the second
    // observer still hears changes.
    const int firstId = source.addObserver([&] { ++first; });
    (void)source.addObserver([&] { ++second; });
    source.removeObserver(firstId);

    std::vector<bool> answers;
    // White space alone is refused: the completion gets false and the snapshot carries an error
    // for the user.
    source.saveManualToken(VornSecureBuffer(std::string_view(" \n")), [&](bool ok) { answers.push_back(ok); });
    source.waitUntilIdle();
    EXPECT_TRUE(source.snapshot().lastError.has_value());
    // Surrounding white space is trimmed before use, so the stored token and the Bearer header
    // both hold "vrn_tok". The profile is loaded as part of the sign-in; the test makes no refresh
    // call.
    source.saveManualToken(VornSecureBuffer(std::string_view("  vrn_tok \n")), [&](bool ok) { answers.push_back(ok); });
    source.waitUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    const VornCreditsCardSnapshot snapshot = source.snapshot();
    EXPECT_TRUE(snapshot.isSignedIn);
    ASSERT_TRUE(snapshot.profile.has_value());
    EXPECT_EQ(snapshot.profile->availableMicros, 3000);
    EXPECT_EQ(manager().savedToken(), "vrn_tok");
    bool sawBearer = false;
    for (const SeenRequest& request : gateway().seen())
        sawBearer = sawBearer || request.authorization == "Bearer vrn_tok";
    EXPECT_TRUE(sawBearer);
    EXPECT_EQ(first.load(), 0);
    EXPECT_GT(second.load(), 0);
}

} // namespace
