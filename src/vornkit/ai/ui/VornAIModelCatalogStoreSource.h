#pragma once

#include <functional>
#include <mutex>

#include "vornkit/ai/VornAIModelCatalogStore.h"
#include "vornkit/ai/ui/VornAICatalogSource.h"

// The catalog store as the settings card's catalog source. A refresh returns at once; the store calls its
// observers through its publisher (given here, the card's thread), else on its refresh thread, from where the
// card moves the redraw to its own thread.
class VornAIModelCatalogStoreSource final : public VornAICatalogSource {
public:
    explicit VornAIModelCatalogStoreSource(VornAIModelCatalogStore& store,
                                           VornAIModelCatalogStore::Publisher publisher = {});
    ~VornAIModelCatalogStoreSource() override;
    VornAIModelCatalogStoreSource(const VornAIModelCatalogStoreSource&) = delete;
    VornAIModelCatalogStoreSource& operator=(const VornAIModelCatalogStoreSource&) = delete;

    [[nodiscard]] VornAIModelCatalogDocument document() const override { return m_store.document(); }
    [[nodiscard]] std::vector<VornAIDiscoveredLocalModel> discoveredLocalModels() const override
    {
        return m_store.discoveredLocalModels();
    }
    [[nodiscard]] bool isSyncing() const override { return m_store.isSyncing(); }
    void refresh(bool force, bool discoverLocal) override { m_store.refresh(force, discoverLocal); }
    void setObserver(std::function<void()> observer) override;

private:
    VornAIModelCatalogStore& m_store;
    int m_observerId = 0;
    std::mutex m_mutex;
    std::function<void()> m_observer;
};
