#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vornkit/ai/VornAIModelRegistry.h"

// What the AI settings views read: the current catalog, its sync record, the models found on local servers
// and whether a refresh runs. It holds no catalog logic; it asks the registry and publishes the answers to
// its observers (called after each change, on the refreshing thread).
class VornAIModelCatalogStore {
public:
    enum class Field { document, meta, discoveredLocalModels, isSyncing };
    using Observer = std::function<void(Field)>;

    struct LocalServers {
        std::string ollamaBaseURL = "http://127.0.0.1:11434";
        std::string lmStudioBaseURL = "http://127.0.0.1:1234/v1";
    };

    explicit VornAIModelCatalogStore(VornAIModelRegistry& registry);
    VornAIModelCatalogStore(VornAIModelRegistry& registry, LocalServers servers);

    [[nodiscard]] static VornAIModelCatalogStore& shared();

    [[nodiscard]] VornAIModelCatalogDocument document() const;
    [[nodiscard]] VornAIModelSyncMeta meta() const;
    [[nodiscard]] std::vector<VornAIDiscoveredLocalModel> discoveredLocalModels() const;
    [[nodiscard]] bool isSyncing() const;

    // Returns an id for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int id);

    // Load, sync, then (when asked) discover, one after the other. A call while a refresh runs returns at once.
    void refresh(bool force, bool discoverLocal);

private:
    void publish(Field field);

    VornAIModelRegistry* m_registry;
    LocalServers m_servers;

    mutable std::mutex m_mutex;
    VornAIModelCatalogDocument m_document;
    VornAIModelSyncMeta m_meta;
    std::vector<VornAIDiscoveredLocalModel> m_discoveredLocalModels;
    bool m_isSyncing = false;

    std::mutex m_observerMutex;
    std::map<int, Observer> m_observers;
    int m_nextObserverId = 1;
};
