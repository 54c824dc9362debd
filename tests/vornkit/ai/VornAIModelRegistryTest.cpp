/*
 * Exercises the model catalog registry, and the store built on it, against local HTTP servers, a
 * clock moved by hand and cache files in a temporary home. The registry serves the cached catalog
 * or the bundled one, and a sync that is due or forced asks the server and writes the catalog with
 * a sync record beside it. The store runs that work in the background and announces field changes
 * to its observers in a fixed order, directly or through a publisher that it is given. Freshness
 * and back-off follow the manual clock, while network time limits are measured in real time.
 */
#include "vornkit/ai/VornAIModelRegistry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/ai/VornAIModelCatalogStore.h"
#include "vornkit/core/VornISO8601.h"
#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/net/http/FakeHttpServer.h"
#include "vornkit/net/http/VornCurlHttpClient.h"

using namespace std::chrono_literals;

namespace {

// Builds a catalog the registry accepts from the test data file, with its own lifetime and
// version. The unknown key, the one-space indent and the final line break would be lost if the
// cache were written from the parsed document, so comparing bytes shows that the download itself
// was stored.
std::string validCatalog(std::int64_t ttlSeconds = 21600, const std::string& version = "remote-1")
{
    auto json = VornJson::parse(VornTestFiles::readText(VornTestFiles::dataPath("ai/catalog-valid.json")));
    json["ttlSeconds"] = ttlSeconds;
    json["catalogVersion"] = version;
    json["x-unknown"] = "kept byte for byte";
    return json.dump(1) + "\n";
}

// The catalog server: answers GET /models.json as the test sets it, and records what it was sent.
class FakeCatalogServer {
public:
    int status = 200;
    std::string body = validCatalog();
    // The quotes belong to the value of an entity tag and must come back unchanged. Without a
    // value the reply has no ETag header.
    std::optional<std::string> etag = "\"v1\"";
    std::chrono::milliseconds delay{0};

    // The route is registered before the server starts. The handler reads the public settings when
    // a request comes in, so a test changes them between requests.
    FakeCatalogServer()
    {
        fake.server().Get("/models.json", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                ++requests;
                ifNoneMatch.push_back(req.has_header("If-None-Match") ? req.get_header_value("If-None-Match") : "<none>");
                userAgent = req.get_header_value("User-Agent");
            }
            if (delay.count() > 0) {
                fake.waitUnlessStopping(delay);
            }
            // Requests are counted on arrival and answers only after the delay. The gap between
            // the two counters lets a test see that a request is still waiting.
            ++answered;
            res.status = status;
            if (etag) {
                res.set_header("ETag", *etag);
            }
            // A 304 reply has no body; it tells the client to keep the copy it has.
            if (status != 304) {
                res.set_content(body, "application/json");
            }
        });
        fake.start();
    }
    std::string url() const { return fake.url("/models.json"); }
    // Takes the lock because tests poll this while the handler thread may be counting.
    int requestCount()
    {
        std::lock_guard lock(mutex);
        return requests;
    }

    std::mutex mutex;
    int requests = 0;
    std::atomic<int> answered = 0;
    std::vector<std::string> ifNoneMatch;
    std::string userAgent;
    // Declared last: destroyed first, its handler thread stopped before the fields that thread writes are gone.
    FakeHttpServer fake;
};

class VornAIModelRegistryTest : public VornTempHomeTest {
protected:
    std::filesystem::path cache() const { return dataHome() / "ZarquelOn" / "AI"; }
    // Although no directory is given here, the registry's files land in cache(), as the download
    // test shows. The last argument is the bundled catalog from the source tree.
    VornAIModelRegistry makeRegistry(const std::string& url)
    {
        return VornAIModelRegistry(std::nullopt, url, http, clock,
                                   VornTestFiles::sourcePath("resources/ai/ai-models-default.json"));
    }

    // A fixed start makes time stamps exact, so tests can compare them as plain strings.
    ManualClock clock{VornISO8601::parse("2026-12-01T10:00:00Z")};
    VornCurlHttpClient http;
};

} // namespace

// Steps down the order one source at a time: the argument, the environment variable, the saved
// user setting and the built-in address. A value of blanks only counts as not set and leads to the
// next source, and values are trimmed before use.
TEST_F(VornAIModelRegistryTest, CatalogURLResolutionOrder)
{
    EXPECT_EQ(VornAIModelRegistry::resolvedCatalogURL("  https://a.test/m.json \n"), "https://a.test/m.json");
    ScopedEnvironmentVariable environment("ZARQUELON_AI_MODELS_URL", " https://env.test/m.json ");
    EXPECT_EQ(VornAIModelRegistry::resolvedCatalogURL("   "), "https://env.test/m.json");
    VornUserDefaults::standard().setString(VornAIModelRegistry::catalogURLDefaultsKey, "https://defaults.test/m.json");
    // Sets the same variable again, on top of the first setting, to show that a blank environment
    // value does not hide the saved setting.
    ScopedEnvironmentVariable blank("ZARQUELON_AI_MODELS_URL", "  ");
    EXPECT_EQ(VornAIModelRegistry::resolvedCatalogURL(std::nullopt), "https://defaults.test/m.json");
    VornUserDefaults::standard().remove(VornAIModelRegistry::catalogURLDefaultsKey);
    EXPECT_EQ(VornAIModelRegistry::resolvedCatalogURL(std::nullopt), VornAIModelRegistry::defaultCatalogURL);
}

// Follows one download from start to end: the bundled catalog before it, the result and the
// request, the two files on disk, and a second registry that must read the same state back from
// those files.
TEST_F(VornAIModelRegistryTest, DownloadReplacesTheBundledCatalogAndKeepsTheBytes)
{
    FakeCatalogServer server;
    auto registry = makeRegistry(server.url());
    const auto before = registry.loadCurrent();
    EXPECT_EQ(before.meta.origin, VornAICatalogOrigin::bundled);
    EXPECT_EQ(before.document.catalogVersion, "bundled-1");

    const auto result = registry.syncIfNeeded(false);
    EXPECT_TRUE(result.updated);
    EXPECT_EQ(result.document.catalogVersion, "remote-1");
    EXPECT_EQ(result.meta.origin, VornAICatalogOrigin::remote);
    EXPECT_EQ(result.meta.etag, "\"v1\"");
    EXPECT_EQ(result.meta.lastSyncedAt, "2026-12-01T10:00:00Z");
    EXPECT_EQ(result.meta.lastCheckedAt, "2026-12-01T10:00:00Z");
    EXPECT_EQ(server.userAgent, "VornKit-AICatalog/1.0");
    // Nothing was cached, so there was no entity tag to send and the request was unconditional.
    EXPECT_EQ(server.ifNoneMatch, std::vector<std::string>{"<none>"});

    // The file must equal the reply byte for byte, including the key that the program does not
    // know.
    EXPECT_EQ(VornTestFiles::readText(cache() / "models.json"), server.body);
    const std::string meta = VornTestFiles::readText(cache() / "sync-meta.json");
    // Optional values that are not set are left out of the record and not written as null.
    EXPECT_EQ(meta.find("null"), std::string::npos);
    // The keys are written in a fixed order; the pairs checked here are in alphabetical order.
    EXPECT_LT(meta.find("catalogVersion"), meta.find("etag"));
    EXPECT_LT(meta.find("origin"), meta.find("sourceUrl"));
    // Only the owner may read and write the cached catalog.
    EXPECT_EQ(VornTestFiles::modeOf(cache() / "models.json"), 0600U);

    // A new registry reads the cache and its record back.
    auto reopened = makeRegistry(server.url());
    EXPECT_EQ(reopened.loadCurrent().meta, result.meta);
    EXPECT_EQ(reopened.loadCurrent().document, result.document);
}

// Takes one registry through a first download, a check answered with 304 and a forced download.
// What each step may change differs: a 304 moves only the time of the last check, while a 200
// replaces the catalog.
TEST_F(VornAIModelRegistryTest, ConditionalCheckWithTheEntityTag)
{
    FakeCatalogServer server;
    auto registry = makeRegistry(server.url());
    const auto first = registry.syncIfNeeded(false);
    const std::string cachedBytes = VornTestFiles::readText(cache() / "models.json");

    // Exactly the lifetime written in the catalog, 21600 seconds or six hours, so the check is
    // due: 10:00 becomes 16:00.
    clock.advance(21600s);
    server.status = 304;
    server.etag.reset();
    const auto second = registry.syncIfNeeded(false);
    EXPECT_FALSE(second.updated);
    EXPECT_EQ(server.ifNoneMatch.back(), "\"v1\"");
    EXPECT_EQ(second.meta.lastCheckedAt, "2026-12-01T16:00:00Z");
    // The sync time says when the content was last downloaded, so a 304 leaves it alone. The
    // entity tag also stays, although this reply carried none.
    EXPECT_EQ(second.meta.lastSyncedAt, first.meta.lastSyncedAt);
    EXPECT_EQ(second.meta.etag, "\"v1\"");
    EXPECT_EQ(second.meta.origin, VornAICatalogOrigin::remote);
    EXPECT_EQ(VornTestFiles::readText(cache() / "models.json"), cachedBytes);

    // A forced check asks unconditionally; a 200 without an ETag keeps the old one.
    server.status = 200;
    server.body = validCatalog(21600, "remote-2");
    const auto forced = registry.syncIfNeeded(true);
    EXPECT_EQ(server.ifNoneMatch.back(), "<none>");
    EXPECT_TRUE(forced.updated);
    EXPECT_EQ(forced.meta.etag, "\"v1\"");
    EXPECT_EQ(forced.meta.catalogVersion, "remote-2");
}

// The catalog asks for a lifetime of 60 seconds, but the registry waits at least 300. After 200
// seconds no request goes out; after 200 + 100 = 300 the limit is reached and the second one does.
TEST_F(VornAIModelRegistryTest, FreshnessIntervalHasAFiveMinuteFloor)
{
    FakeCatalogServer server;
    server.body = validCatalog(60);
    auto registry = makeRegistry(server.url());
    (void)registry.syncIfNeeded(false);
    clock.advance(200s);
    EXPECT_FALSE(registry.syncIfNeeded(false).updated);
    EXPECT_EQ(server.requestCount(), 1);
    clock.advance(100s);
    (void)registry.syncIfNeeded(false);
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(VornAIModelRegistryTest, FailedChecksChangeNothingAndBackOff)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    // Valid JSON alone is not enough: a catalog with an empty model list or without a required key
    // must be refused like a failed download.
    auto noModels = VornJson::parse(validCatalog());
    noModels["models"] = nlohmann::json::array();
    auto missingKey = VornJson::parse(validCatalog());
    missingKey.erase("ttlSeconds");
    const Case cases[] = {
        {"server error", 500, "{}"},
        {"bad json", 200, "{not json"},
        {"empty model list", 200, noModels.dump()},
        {"missing key", 200, missingKey.dump()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without cached files and with its own server and registry, so neither a
        // catalog, a request count nor a back-off carries over from the case before.
        std::filesystem::remove_all(cache());
        FakeCatalogServer server;
        server.status = c.status;
        server.body = c.body;
        auto registry = makeRegistry(server.url());
        const auto result = registry.syncIfNeeded(false);
        EXPECT_FALSE(result.updated);
        EXPECT_EQ(result.meta.origin, VornAICatalogOrigin::bundled);
        // A failed check leaves no trace in the record, not even a check time, so it cannot pass
        // for a successful one and make the catalog look fresh.
        EXPECT_FALSE(result.meta.lastCheckedAt.has_value());
        EXPECT_FALSE(std::filesystem::exists(cache() / "models.json"));
        EXPECT_FALSE(std::filesystem::exists(cache() / "sync-meta.json"));
        // No retry at once; after the back-off, and whenever forced, it asks again.
        (void)registry.syncIfNeeded(false);
        EXPECT_EQ(server.requestCount(), 1);
        // The back-off runs on the manual clock, so the test steps over it without sleeping.
        clock.advance(VornAIModelRegistry::firstRetryDelay);
        (void)registry.syncIfNeeded(false);
        EXPECT_EQ(server.requestCount(), 2);
        (void)registry.syncIfNeeded(true);
        EXPECT_EQ(server.requestCount(), 3);
    }
}

// The server would answer only after 20 seconds. The time-out belongs to the transport and runs in
// real time, so this test really waits for it, and the registry then falls back to the bundled
// catalog without throwing.
TEST_F(VornAIModelRegistryTest, AHangingServerGivesUpAtTheTimeout)
{
    FakeCatalogServer server;
    server.delay = 20s;
    auto registry = makeRegistry(server.url());
    const auto started = std::chrono::steady_clock::now();
    const auto result = registry.syncIfNeeded(true);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(result.updated);
    EXPECT_EQ(result.meta.origin, VornAICatalogOrigin::bundled);
    // The lower bound shows that the call waited for the server and did not fail at once for
    // another reason; the upper one shows that it did not wait for the late answer.
    EXPECT_GE(took, 7s);
    EXPECT_LT(took, 12s);
}

// The catalog file is there but the sync record is not. The catalog is used, with its version read
// from the document itself, but with no known check time its age cannot be told, so a sync asks
// right away and without an entity tag.
TEST_F(VornAIModelRegistryTest, CachedCatalogWithoutRecordIsDueAtOnce)
{
    std::filesystem::create_directories(cache());
    VornTestFiles::writeText(cache() / "models.json", validCatalog(21600, "cached-1"));
    FakeCatalogServer server;
    auto registry = makeRegistry(server.url());
    const auto current = registry.loadCurrent();
    EXPECT_EQ(current.meta.origin, VornAICatalogOrigin::localCache);
    EXPECT_EQ(current.meta.catalogVersion, "cached-1");
    EXPECT_FALSE(current.meta.etag.has_value());
    EXPECT_TRUE(registry.syncIfNeeded(false).updated);
    EXPECT_EQ(server.ifNoneMatch, std::vector<std::string>{"<none>"});
}

// The record describes a catalog that cannot be used, so it has to be ignored together with it.
// Keeping its entity tag could bring a 304 from the server, and there would be no usable copy for
// that answer to refer to.
TEST_F(VornAIModelRegistryTest, CachedCatalogWithoutModelsFallsBackAndIgnoresItsRecord)
{
    auto empty = VornJson::parse(validCatalog());
    empty["models"] = nlohmann::json::array();
    std::filesystem::create_directories(cache());
    VornTestFiles::writeText(cache() / "models.json", empty.dump());
    VornTestFiles::writeText(cache() / "sync-meta.json",
                             R"({"etag":"\"old\"","sourceUrl":"https://x.test","origin":"remote"})");
    auto registry = makeRegistry("https://unused.invalid/models.json");
    const auto current = registry.loadCurrent();
    EXPECT_EQ(current.meta.origin, VornAICatalogOrigin::bundled);
    EXPECT_FALSE(current.meta.etag.has_value());
    EXPECT_EQ(current.document.catalogVersion, "bundled-1");
}

// Even without the bundled file the caller gets a complete document and no exception: empty lists,
// the default lifetime and address, and the clock's current time as its date.
TEST_F(VornAIModelRegistryTest, MissingResourceGivesTheMinimalCatalog)
{
    const auto document = VornAIModelRegistry::loadBundledFallback(root() / "missing.json", clock);
    EXPECT_EQ(document.catalogVersion, "fallback");
    EXPECT_EQ(document.ttlSeconds, 21600);
    EXPECT_EQ(document.updatedAt, "2026-12-01T10:00:00Z");
    EXPECT_TRUE(document.providers.empty());
    EXPECT_TRUE(document.models.empty());
    EXPECT_EQ(document.source, VornAIModelRegistry::defaultCatalogURL);
}

TEST_F(VornAIModelRegistryTest, DiscoveryFindsModelsOnLocalServers)
{
    FakeHttpServer ollama;
    ollama.server().Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
        // Of these six entries three survive. The empty, missing and numeric names are skipped,
        // the size 123.9 is cut to 123, the size "big" becomes no size, and the repeated Llama3.2
        // is kept as an entry of its own.
        res.set_content(R"({"models":[{"name":"Llama3.2","size":123.9},{"name":""},{"size":5},{"name":7},)"
                        R"({"name":"phi","size":"big"},{"name":"Llama3.2"}]})",
                        "application/json");
    });
    ollama.start();
    FakeHttpServer lmStudio;
    lmStudio.server().Get("/v1/models", [](const httplib::Request&, httplib::Response& res) {
        // The entry with a numeric id is skipped, which leaves two here and five in all, with
        // Ollama's models first.
        res.set_content(R"({"data":[{"id":"llama3.2"},{"id":5},{"id":"mystery"}]})", "application/json");
    });
    lmStudio.start();
    auto registry = makeRegistry("https://unused.invalid/models.json");
    // Trailing slashes on either address are dropped before the path is added, so "//" still leads
    // to /api/tags and "/v1/" to /v1/models.
    const auto found = registry.discoverLocalModels(ollama.url() + "//", lmStudio.url("/v1/"));
    ASSERT_EQ(found.size(), 5U);
    EXPECT_EQ(found[0].id, "ollama/Llama3.2");
    EXPECT_EQ(found[0].apiModelId, "Llama3.2");
    EXPECT_EQ(found[0].providerId, "ollama");
    EXPECT_EQ(found[0].sizeBytes, 123);
    // Names are matched with the catalog without regard to case: Llama3.2 and llama3.2 both get
    // the catalog's "Llama 3.2 3B". A model without a match shows its own name with the server's
    // in brackets, as in "phi (Ollama)".
    ASSERT_TRUE(found[0].catalogMatch.has_value());
    EXPECT_EQ(found[0].displayName, "Llama 3.2 3B");
    EXPECT_EQ(found[1].id, "ollama/phi");
    EXPECT_EQ(found[1].sizeBytes, std::nullopt);
    EXPECT_EQ(found[1].displayName, "phi (Ollama)");
    EXPECT_EQ(found[2].id, "ollama/Llama3.2");
    EXPECT_EQ(found[3].id, "lmstudio/llama3.2");
    EXPECT_EQ(found[3].displayName, "Llama 3.2 3B");
    EXPECT_EQ(found[4].displayName, "mystery (LM Studio)");
}

// Covers servers that hang, are gone, answer with an error page or have an unusable address. Each
// gives an empty list and no exception, so local discovery cannot break a refresh.
TEST_F(VornAIModelRegistryTest, DiscoveryGivesUpQuicklyWhenNothingAnswers)
{
    FakeHttpServer hanging;
    hanging.server().Get("/api/tags", [&](const httplib::Request&, httplib::Response& res) {
        hanging.waitUnlessStopping(10s);
        res.set_content("{}", "application/json");
    });
    hanging.start();
    FakeHttpServer gone;
    // Starting and stopping a server gives an address on this machine where nothing listens any
    // more, so the connection is refused.
    gone.start();
    const std::string goneURL = gone.url("/v1");
    gone.stop();
    FakeHttpServer html;
    html.server().Get("/v1/models", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html>no</html>", "text/html");
    });
    html.start();

    auto registry = makeRegistry("https://unused.invalid/models.json");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(registry.discoverLocalModels(hanging.url(), goneURL).empty());
    // The hanging server would hold its answer for ten seconds, so the limit shows that discovery
    // gives up on its own.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2800ms);
    EXPECT_TRUE(registry.discoverLocalModels(goneURL, html.url("/v1")).empty());
    EXPECT_TRUE(registry.discoverLocalModels("not a url", "http://remote.example.invalid/v1").empty());
}

// Refreshes a store that has no publisher, which therefore tells its observers straight from its
// background thread. A second refresh during the first is dropped, not queued: the server sees one
// request, although the second call asked for a forced check.
TEST_F(VornAIModelRegistryTest, StorePublishesTheCatalogTwiceAndDropsOverlappingRefreshes)
{
    // Set to show that a new store's record starts with the built-in address and not with the one
    // the environment would give.
    ScopedEnvironmentVariable environment("ZARQUELON_AI_MODELS_URL", "https://env.test/m.json");
    FakeCatalogServer server;
    server.delay = 500ms;
    auto registry = makeRegistry(server.url());
    // The catalog server has no route for /none, so discovery gets an error reply from both
    // addresses and finds no models.
    VornAIModelCatalogStore store(registry, {server.fake.url("/none"), server.fake.url("/none")});
    EXPECT_EQ(store.meta().sourceUrl, VornAIModelRegistry::defaultCatalogURL);
    EXPECT_FALSE(store.meta().catalogVersion.has_value());
    EXPECT_EQ(store.document().catalogVersion, "bundled-1");

    std::mutex mutex;
    std::vector<VornAIModelCatalogStore::Field> fields;
    store.addObserver([&](VornAIModelCatalogStore::Field field) {
        // Needed because the observer is called from the store's background thread as well as from
        // the thread that calls refresh.
        std::lock_guard lock(mutex);
        fields.push_back(field);
    });
    store.refresh(false, true);
    // Waits until the request has reached the server. Its 500 ms delay then keeps the first
    // refresh running while the second one is tried.
    while (server.requestCount() == 0) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(store.isSyncing());
    store.refresh(true, true); // dropped while the first runs
    store.waitUntilIdle();
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.ifNoneMatch, std::vector<std::string>{"<none>"});
    EXPECT_FALSE(store.isSyncing());
    EXPECT_EQ(store.document().catalogVersion, "remote-1");
    EXPECT_TRUE(store.discoveredLocalModels().empty());
    using F = VornAIModelCatalogStore::Field;
    // Document and meta appear twice: first for the catalog at hand, so that there is something to
    // show at once, and then for the result of the sync. The syncing flag changes first and last,
    // so an observer that sees it fall finds the other fields up to date.
    EXPECT_EQ(fields, (std::vector<F>{F::isSyncing, F::document, F::meta, F::document, F::meta,
                                      F::discoveredLocalModels, F::isSyncing}));
}

// The catalog server is unreachable, but that does not stop discovery on the local Ollama server.
// The second refresh leaves discovery out, and the list found earlier has to survive it.
TEST_F(VornAIModelRegistryTest, StoreWithoutNetworkShowsTheFallbackAndKeepsAnEarlierList)
{
    FakeHttpServer ollama;
    int asked = 0;
    ollama.server().Get("/api/tags", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.set_content(R"({"models":[{"name":"phi"}]})", "application/json");
    });
    ollama.start();
    FakeHttpServer gone;
    gone.start();
    const std::string goneURL = gone.url("/models.json");
    gone.stop();
    auto registry = makeRegistry(goneURL);
    VornAIModelCatalogStore store(registry, {ollama.url(), goneURL});
    store.refresh(false, true);
    store.waitUntilIdle();
    EXPECT_EQ(store.meta().origin, VornAICatalogOrigin::bundled);
    EXPECT_EQ(store.document().catalogVersion, "bundled-1");
    ASSERT_EQ(store.discoveredLocalModels().size(), 1U);
    store.refresh(true, false);
    store.waitUntilIdle();
    // Still one request: the second argument of the second refresh was false, so the local server
    // was not asked again.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(store.discoveredLocalModels().size(), 1U);
    EXPECT_FALSE(store.isSyncing());
}

// The publisher only queues its tasks, as a main loop would, so the test can look at the store
// between the end of the background work and the moment its results are published.
TEST_F(VornAIModelRegistryTest, StoreRefreshReturnsAtOnceAndPublishesThroughItsPublisher)
{
    FakeCatalogServer server;
    server.delay = 300ms;
    auto registry = makeRegistry(server.url());
    std::mutex mutex;
    std::vector<std::function<void()>> queued; // stands in for the main thread's event queue
    VornAIModelCatalogStore store(registry, {server.fake.url("/none"), server.fake.url("/none")},
                                  [&](std::function<void()> task) {
                                      std::lock_guard lock(mutex);
                                      queued.push_back(std::move(task));
                                  });
    std::vector<VornAIModelCatalogStore::Field> fields;
    std::vector<std::thread::id> threads;
    store.addObserver([&](VornAIModelCatalogStore::Field field) {
        fields.push_back(field);
        threads.push_back(std::this_thread::get_id());
    });

    store.refresh(false, true);
    // The server waits 300 ms before it counts an answer, so zero here shows that refresh returned
    // without waiting for it.
    EXPECT_EQ(server.answered, 0) << "the caller waited for the catalogue server";
    EXPECT_TRUE(store.isSyncing());
    // Waits for the background work only, not for the queued tasks. The server has answered by
    // then, but the store still shows the bundled catalog and still counts as syncing.
    store.waitUntilIdle();
    EXPECT_EQ(server.answered, 1);
    using F = VornAIModelCatalogStore::Field;
    EXPECT_EQ(fields, std::vector<F>{F::isSyncing}) << "nothing published off the publisher's thread";
    EXPECT_EQ(store.document().catalogVersion, "bundled-1");
    store.refresh(true, true); // still syncing until the queue has run: dropped
    EXPECT_EQ(server.requestCount(), 1);

    // The tasks are moved out under the lock and run without it. A task that published something
    // more would otherwise lock the same mutex again and hang.
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex);
        tasks.swap(queued);
    }
    for (const auto& task : tasks) {
        task();
    }
    EXPECT_EQ(fields, (std::vector<F>{F::isSyncing, F::document, F::meta, F::document, F::meta,
                                      F::discoveredLocalModels, F::isSyncing}));
    // Seven changes, all on this thread: the first syncing change from refresh itself and the
    // other six from the queued tasks. For the same reason the observer's two lists need no lock.
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 7);
    EXPECT_EQ(store.document().catalogVersion, "remote-1");
    EXPECT_FALSE(store.isSyncing());
}

// Destroys the store while its request hangs on a server that would take 20 seconds. The
// destructor must cancel the request, tell observers nothing more and leave the registry usable,
// since the registry outlives the store.
TEST_F(VornAIModelRegistryTest, StoreGoingAwayCancelsAHangingRefreshInsteadOfWaitingForIt)
{
    FakeCatalogServer server;
    server.delay = 20s;
    auto registry = makeRegistry(server.url());
    // Atomic because the store's background thread can call the observer while the test reads the
    // count.
    std::atomic<int> published = 0;
    // Held by a pointer so that the test decides when the store is destroyed and can time it.
    auto store = std::make_unique<VornAIModelCatalogStore>(
        registry, VornAIModelCatalogStore::LocalServers{server.fake.url("/none"), server.fake.url("/none")});
    store->addObserver([&](VornAIModelCatalogStore::Field) { ++published; });
    store->refresh(true, true);
    // The request must have reached the server first; otherwise the store might go away before
    // there is anything to cancel.
    while (server.requestCount() == 0) {
        std::this_thread::sleep_for(5ms);
    }
    // Changes announced before this point, such as the start of syncing, are allowed; only the
    // ones after it count against the destructor.
    const int beforeDestruction = published;
    const auto started = std::chrono::steady_clock::now();
    store.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "the store waited for the catalogue server";
    EXPECT_EQ(published, beforeDestruction) << "a store being destroyed still told its observers";

    // The cancelled check was no failure of the server: the next one is not held back.
    server.delay = 0ms;
    EXPECT_TRUE(registry.syncIfNeeded(false).updated);
}
