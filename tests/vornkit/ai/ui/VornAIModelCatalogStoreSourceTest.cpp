/*
 * Runs a real catalog store behind the source adapter, with server addresses that refuse
 * connections, and checks that the adapter's answers equal the store's. The inner block then ends
 * the adapter while the store lives on, to show that its observer goes with it.
 */
#include <atomic>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "vornkit/ai/VornAIModelRegistry.h"
#include "vornkit/ai/ui/VornAIModelCatalogStoreSource.h"
#include "vornkit/net/http/VornCurlHttpClient.h"

namespace {

class VornAIModelCatalogStoreSourceTest : public VornTempHomeTest {};

TEST_F(VornAIModelCatalogStoreSourceTest, PassesTheStoresCatalogAndChangesThrough)
{
    VornCurlHttpClient http;
    // Nothing listens on port 1 of the loopback: the sync and the scans fail at once and change nothing.
    VornAIModelRegistry registry(home() / "ai", std::string("http://127.0.0.1:1/models.json"), http,
                                 systemClock());
    VornAIModelCatalogStore store(registry, {"http://127.0.0.1:1", "http://127.0.0.1:1/v1"});
    // Atomic, so the count holds even if the observer runs on another thread.
    std::atomic<int> changes = 0;
    {
        VornAIModelCatalogStoreSource source(store);
        source.setObserver([&] { ++changes; });
        source.refresh(true, true);
        // The reads below compare settled state, so the refresh must have finished first.
        store.waitUntilIdle();
        EXPECT_GT(changes.load(), 0);
        EXPECT_FALSE(source.isSyncing());
        EXPECT_EQ(source.document(), store.document());
        EXPECT_FALSE(source.document().models.empty()) << "the bundled catalog";
        EXPECT_TRUE(source.discoveredLocalModels().empty());
    }
    const int seen = changes.load();
    store.refresh(true, false);
    store.waitUntilIdle();
    EXPECT_EQ(changes.load(), seen) << "no calls after the source is gone";
}

} // namespace
