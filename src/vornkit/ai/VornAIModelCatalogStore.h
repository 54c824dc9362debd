#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vornkit/ai/VornAIModelRegistry.h"
#include "vornkit/net/http/VornHttpCancellation.h"

// What the AI settings views read: the current catalog, its sync record, the models found on local servers
// and whether a refresh runs. It holds no catalog logic; it asks the registry and publishes the answers. A
// refresh waits on the network on a thread of the store's own, never on its caller's; each answer is handed to
// the publisher (the app's main thread), which stores it and tells the observers.
class VornAIModelCatalogStore {
public:
    enum class Field { document, meta, discoveredLocalModels, isSyncing };
    using Observer = std::function<void(Field)>;
    // Runs a task on the thread the published values belong to; tasks run in the order given.
    using Publisher = std::function<void(std::function<void()>)>;

    struct LocalServers {
        std::string ollamaBaseURL = "http://127.0.0.1:11434";
        std::string lmStudioBaseURL = "http://127.0.0.1:1234/v1";
    };

    explicit VornAIModelCatalogStore(VornAIModelRegistry& registry);
    // Without a publisher the refresh thread publishes itself.
    VornAIModelCatalogStore(VornAIModelRegistry& registry, LocalServers servers, Publisher publisher = {});
    // Cancels a refresh under way and waits only for its thread to notice; its answers not yet published are
    // dropped.
    ~VornAIModelCatalogStore();
    VornAIModelCatalogStore(const VornAIModelCatalogStore&) = delete;
    VornAIModelCatalogStore& operator=(const VornAIModelCatalogStore&) = delete;

    [[nodiscard]] static VornAIModelCatalogStore& shared();
    // The app sets its main thread's publisher on the shared store once, before the first refresh.
    void setPublisher(Publisher publisher);

    [[nodiscard]] VornAIModelCatalogDocument document() const;
    [[nodiscard]] VornAIModelSyncMeta meta() const;
    [[nodiscard]] std::vector<VornAIDiscoveredLocalModel> discoveredLocalModels() const;
    [[nodiscard]] bool isSyncing() const;

    // Returns an id for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int id);

    // Starts load, sync, then (when asked) discovery, one after the other, and returns at once. A call while a
    // refresh runs is dropped.
    void refresh(bool force, bool discoverLocal);
    // Blocks until the refresh thread has ended (tests, shutdown); published answers may still be queued.
    void waitUntilIdle();

private:
    // What the published tasks touch: it outlives the store while a task still holds it.
    struct Values {
        mutable std::mutex mutex;
        VornAIModelCatalogDocument document;
        VornAIModelSyncMeta meta;
        std::vector<VornAIDiscoveredLocalModel> discoveredLocalModels;
        bool isSyncing = false;
        bool storeGone = false;

        std::mutex observerMutex;
        std::map<int, Observer> observers;
        int nextObserverId = 1;

        void notify(Field field);
    };

    void run(const Publisher& publisher, bool force, bool discoverLocal);
    // Applies `change` to the values and tells the observers of `field`, through the publisher.
    void publish(const Publisher& publisher, Field field, std::function<void(Values&)> change);

    VornAIModelRegistry* m_registry;
    LocalServers m_servers;
    std::shared_ptr<Values> m_values;

    std::mutex m_workerMutex;
    Publisher m_publisher;
    // Set once, when the store goes: the refresh's requests end at once instead of running out their time-outs.
    VornHttpCancellation m_cancellation;
    std::thread m_worker;
};
