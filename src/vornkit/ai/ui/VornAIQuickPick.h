#pragma once

#include <string>

#include "vornkit/ai/ui/VornAITint.h"
#include "vornkit/ai/ui/VornUnifiedModelRowItem.h"

// One suggested model of the AI settings card, with its badge and the row it stands for.
struct VornAIQuickPick {
    std::string title;
    std::string badge;
    VornAITint badgeTint = VornAITint::success;
    std::string description;
    VornUnifiedModelRowItem row;
};
