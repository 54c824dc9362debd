/*
 * Serves the settings model tests with ready answers: a test fills the public fields, and the next
 * query returns their current values.
 */
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "vornkit/ai/ui/VornAICatalogSource.h"

// A catalog held in memory that records the refreshes asked of it.
class FakeCatalogSource final : public VornAICatalogSource {
public:
    VornAIModelCatalogDocument doc;
    std::vector<VornAIDiscoveredLocalModel> local;
    bool syncing = false;
    // Holds one (force, discoverLocal) pair per refresh call, in call order; refresh neither
    // changes the catalog nor calls the observer.
    std::vector<std::pair<bool, bool>> refreshes;
    std::function<void()> observer;

    [[nodiscard]] VornAIModelCatalogDocument document() const override { return doc; }
    [[nodiscard]] std::vector<VornAIDiscoveredLocalModel> discoveredLocalModels() const override { return local; }
    [[nodiscard]] bool isSyncing() const override { return syncing; }
    void refresh(bool force, bool discoverLocal) override { refreshes.emplace_back(force, discoverLocal); }
    void setObserver(std::function<void()> o) override { observer = std::move(o); }
};
