#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vornkit/ai/VornAIModelSpec.h"

// A model found on a local model server, joined to its catalog entry when the catalog has one.
struct VornAIDiscoveredLocalModel {
    std::string id;          // "ollama/<name>" or "lmstudio/<id>"
    std::string providerId;  // "ollama" or "lmstudio"
    std::string apiModelId;  // as the server reported it
    std::string displayName;
    std::optional<std::int64_t> sizeBytes;
    std::optional<VornAIModelSpec> catalogMatch;

    bool operator==(const VornAIDiscoveredLocalModel&) const = default;
};
