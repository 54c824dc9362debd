#include "vornkit/ai/VornAIModelCatalogStore.h"

VornAIModelCatalogStore::VornAIModelCatalogStore(VornAIModelRegistry& registry)
    : VornAIModelCatalogStore(registry, LocalServers{})
{
}

VornAIModelCatalogStore::VornAIModelCatalogStore(VornAIModelRegistry& registry, LocalServers servers)
    : m_registry(&registry), m_servers(std::move(servers)), m_document(registry.loadBundledFallback())
{
    m_meta.sourceUrl = std::string(VornAIModelRegistry::defaultCatalogURL);
    m_meta.origin = VornAICatalogOrigin::bundled;
}

VornAIModelCatalogStore& VornAIModelCatalogStore::shared()
{
    static VornAIModelCatalogStore store(VornAIModelRegistry::shared());
    return store;
}

VornAIModelCatalogDocument VornAIModelCatalogStore::document() const
{
    std::lock_guard lock(m_mutex);
    return m_document;
}

VornAIModelSyncMeta VornAIModelCatalogStore::meta() const
{
    std::lock_guard lock(m_mutex);
    return m_meta;
}

std::vector<VornAIDiscoveredLocalModel> VornAIModelCatalogStore::discoveredLocalModels() const
{
    std::lock_guard lock(m_mutex);
    return m_discoveredLocalModels;
}

bool VornAIModelCatalogStore::isSyncing() const
{
    std::lock_guard lock(m_mutex);
    return m_isSyncing;
}

int VornAIModelCatalogStore::addObserver(Observer observer)
{
    std::lock_guard lock(m_observerMutex);
    const int id = m_nextObserverId++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void VornAIModelCatalogStore::removeObserver(int id)
{
    std::lock_guard lock(m_observerMutex);
    m_observers.erase(id);
}

void VornAIModelCatalogStore::publish(Field field)
{
    std::vector<Observer> observers;
    {
        std::lock_guard lock(m_observerMutex);
        for (const auto& [id, observer] : m_observers) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        observer(field);
    }
}

void VornAIModelCatalogStore::refresh(bool force, bool discoverLocal)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_isSyncing) {
            return;
        }
        m_isSyncing = true;
    }
    publish(Field::isSyncing);

    const auto setCatalog = [this](VornAIModelCatalogDocument document, VornAIModelSyncMeta meta) {
        {
            std::lock_guard lock(m_mutex);
            m_document = std::move(document);
        }
        publish(Field::document);
        {
            std::lock_guard lock(m_mutex);
            m_meta = std::move(meta);
        }
        publish(Field::meta);
    };
    auto current = m_registry->loadCurrent();
    setCatalog(std::move(current.document), std::move(current.meta));
    auto synced = m_registry->syncIfNeeded(force);
    setCatalog(std::move(synced.document), std::move(synced.meta));
    if (discoverLocal) {
        auto models = m_registry->discoverLocalModels(m_servers.ollamaBaseURL, m_servers.lmStudioBaseURL);
        {
            std::lock_guard lock(m_mutex);
            m_discoveredLocalModels = std::move(models);
        }
        publish(Field::discoveredLocalModels);
    }
    {
        std::lock_guard lock(m_mutex);
        m_isSyncing = false;
    }
    publish(Field::isSyncing);
}
