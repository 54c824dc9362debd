/*
 * Keeps the latest catalog state for readers and refreshes it on a worker thread. Each result
 * becomes a small task that goes through the publisher, changes the shared values under their
 * mutex and then calls the observers with that mutex released. The tasks hold the values weakly,
 * so one that runs late finds them gone or marked as closed and does nothing. One mutex guards the
 * values, another the observers, and a third the worker thread and publisher.
 */
#include "vornkit/ai/VornAIModelCatalogStore.h"

VornAIModelCatalogStore::VornAIModelCatalogStore(VornAIModelRegistry& registry)
    : VornAIModelCatalogStore(registry, LocalServers{})
{
}

// The registry is kept as a pointer and must outlive the store.
VornAIModelCatalogStore::VornAIModelCatalogStore(VornAIModelRegistry& registry, LocalServers servers, Publisher publisher)
    : m_registry(&registry), m_servers(std::move(servers)), m_values(std::make_shared<Values>()),
      m_publisher(std::move(publisher))
{
    // Readers get the bundled catalog even before the first refresh. No lock is needed, as no
    // other thread knows the values yet.
    m_values->document = registry.loadBundledFallback();
    m_values->meta.sourceUrl = std::string(VornAIModelRegistry::defaultCatalogURL);
    m_values->meta.origin = VornAICatalogOrigin::bundled;
}

VornAIModelCatalogStore::~VornAIModelCatalogStore()
{
    {
        // Marked before cancelling, so answers that arrive during the shutdown are dropped instead
        // of published.
        std::lock_guard lock(m_values->mutex);
        m_values->storeGone = true;
    }
    m_cancellation.cancel();
    // The worker uses this object's members, so it has to end before they are destroyed.
    waitUntilIdle();
}

VornAIModelCatalogStore& VornAIModelCatalogStore::shared()
{
    static VornAIModelCatalogStore store(VornAIModelRegistry::shared());
    return store;
}

void VornAIModelCatalogStore::setPublisher(Publisher publisher)
{
    std::lock_guard lock(m_workerMutex);
    m_publisher = std::move(publisher);
}

VornAIModelCatalogDocument VornAIModelCatalogStore::document() const
{
    // The copy is made while the lock is held, so a reader never sees a half-replaced document.
    std::lock_guard lock(m_values->mutex);
    return m_values->document;
}

VornAIModelSyncMeta VornAIModelCatalogStore::meta() const
{
    std::lock_guard lock(m_values->mutex);
    return m_values->meta;
}

std::vector<VornAIDiscoveredLocalModel> VornAIModelCatalogStore::discoveredLocalModels() const
{
    std::lock_guard lock(m_values->mutex);
    return m_values->discoveredLocalModels;
}

bool VornAIModelCatalogStore::isSyncing() const
{
    std::lock_guard lock(m_values->mutex);
    return m_values->isSyncing;
}

int VornAIModelCatalogStore::addObserver(Observer observer)
{
    std::lock_guard lock(m_values->observerMutex);
    const int id = m_values->nextObserverId++;
    m_values->observers.emplace(id, std::move(observer));
    return id;
}

void VornAIModelCatalogStore::removeObserver(int id)
{
    std::lock_guard lock(m_values->observerMutex);
    m_values->observers.erase(id);
}

void VornAIModelCatalogStore::Values::notify(Field field)
{
    // Observers are called from copies with the lock released, so they may add or remove observers
    // themselves. One removed during a round can still be called in that round.
    std::vector<Observer> copies;
    {
        std::lock_guard lock(observerMutex);
        for (const auto& [id, observer] : observers) {
            copies.push_back(observer);
        }
    }
    for (const auto& observer : copies) {
        observer(field);
    }
}

void VornAIModelCatalogStore::publish(const Publisher& publisher, Field field, std::function<void(Values&)> change)
{
    // Captures the values, not the store, because a queued task may run after the store is gone.
    auto task = [values = std::weak_ptr<Values>(m_values), field, change = std::move(change)] {
        const auto alive = values.lock();
        if (!alive) {
            return;
        }
        {
            std::lock_guard lock(alive->mutex);
            if (alive->storeGone) {
                return;
            }
            change(*alive);
        }
        // Called outside the values' lock; an observer that reads document() or meta() would
        // otherwise block on a mutex its own thread holds.
        alive->notify(field);
    };
    if (publisher) {
        publisher(std::move(task));
    } else {
        task();
    }
}

void VornAIModelCatalogStore::refresh(bool force, bool discoverLocal)
{
    {
        // Tested and set in one step, on the caller's thread: two refreshes never overlap.
        std::lock_guard lock(m_values->mutex);
        if (m_values->isSyncing) {
            return;
        }
        m_values->isSyncing = true;
    }
    // Runs directly on the caller's thread, not through the publisher, so observers hear of the
    // start before refresh returns.
    m_values->notify(Field::isSyncing);
    std::lock_guard lock(m_workerMutex);
    // Assigning to a std::thread that is still joinable would terminate the process.
    if (m_worker.joinable()) {
        m_worker.join(); // the previous refresh has published its end already
    }
    // The publisher is copied here, so a later setPublisher affects only later refreshes.
    m_worker = std::thread([this, force, discoverLocal, publisher = m_publisher] { run(publisher, force, discoverLocal); });
}

void VornAIModelCatalogStore::waitUntilIdle()
{
    std::thread worker;
    {
        std::lock_guard lock(m_workerMutex);
        // Moved out so that the join below does not hold m_workerMutex for as long as the network
        // takes.
        worker = std::move(m_worker);
    }
    if (worker.joinable()) {
        worker.join();
    }
}

void VornAIModelCatalogStore::run(const Publisher& publisher, bool force, bool discoverLocal)
{
    const auto setCatalog = [&](VornAIModelCatalogDocument document, VornAIModelSyncMeta meta) {
        // Document and meta are separate tasks, so an observer told of the new document may still
        // read the previous meta.
        publish(publisher, Field::document, [document = std::move(document)](Values& v) { v.document = document; });
        publish(publisher, Field::meta, [meta = std::move(meta)](Values& v) { v.meta = meta; });
    };
    auto current = m_registry->loadCurrent();
    // The loaded catalog is published before the sync, so readers need not wait for the network to
    // get it.
    setCatalog(std::move(current.document), std::move(current.meta));
    auto synced = m_registry->syncIfNeeded(force, &m_cancellation);
    setCatalog(std::move(synced.document), std::move(synced.meta));
    // When discovery is skipped, the models found earlier stay in place.
    if (discoverLocal && !m_cancellation.isCancelled()) {
        auto models =
            m_registry->discoverLocalModels(m_servers.ollamaBaseURL, m_servers.lmStudioBaseURL, &m_cancellation);
        publish(publisher, Field::discoveredLocalModels,
                [models = std::move(models)](Values& v) { v.discoveredLocalModels = models; });
    }
    // Must come last: it lets the next refresh start, and publishing in order ensures the answers
    // above are stored first.
    publish(publisher, Field::isSyncing, [](Values& v) { v.isSyncing = false; });
}
