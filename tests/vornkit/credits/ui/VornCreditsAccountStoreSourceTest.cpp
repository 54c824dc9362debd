#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "../CreditsTestSupport.h"
#include "ManualClock.h"
#include "vornkit/credits/VornCreditsAccountStore.h"
#include "vornkit/credits/ui/VornCreditsAccountStoreSource.h"

namespace {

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
    std::atomic<int> changes = 0;
    source.setObserver([&] { ++changes; });

    EXPECT_FALSE(source.snapshot().isSignedIn);
    EXPECT_EQ(source.snapshot().health, VornCreditsHealth::disconnected);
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

} // namespace
