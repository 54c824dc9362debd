#pragma once

#include <functional>
#include <mutex>

#include "vornkit/ai/VornAIModelCatalogStore.h"
#include "vornkit/ai/ui/VornAICatalogSource.h"

// The catalog store as the settings card's catalog source. The store calls its observers on the refreshing
// thread; the card moves the redraw to its own thread.
class VornAIModelCatalogStoreSource final : public VornAICatalogSource {
public:
    explicit VornAIModelCatalogStoreSource(VornAIModelCatalogStore& store);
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
