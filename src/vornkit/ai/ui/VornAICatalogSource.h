#pragma once

#include <functional>
#include <vector>

#include "vornkit/ai/VornAIDiscoveredLocalModel.h"
#include "vornkit/ai/VornAIModelCatalogDocument.h"

// The model catalog as the settings card reads it: the document, the models local servers reported, whether a
// refresh runs, and the refresh itself. The catalog store implements it for the app; tests give their own.
class VornAICatalogSource {
public:
    virtual ~VornAICatalogSource() = default;

    [[nodiscard]] virtual VornAIModelCatalogDocument document() const = 0;
    [[nodiscard]] virtual std::vector<VornAIDiscoveredLocalModel> discoveredLocalModels() const = 0;
    [[nodiscard]] virtual bool isSyncing() const = 0;
    // Starts a refresh; the source reports its progress through the observer.
    virtual void refresh(bool force, bool discoverLocal) = 0;
    virtual void setObserver(std::function<void()> observer) = 0;
};
