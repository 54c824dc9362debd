#pragma once

#include <functional>

#include "vornkit/ai/VornAIConfig.h"

// The host's chat configuration: read for the current choice, written whole by the card.
struct VornAIConfigBinding {
    std::function<VornAIConfig()> get;
    std::function<void(const VornAIConfig&)> set;
};
