#pragma once

#include <string>

#include "vornkit/ai/ui/VornAITint.h"

// A small labelled capsule of the AI settings card.
struct VornAIChip {
    std::string text;
    VornAITint tint = VornAITint::textSecondary;
    bool operator==(const VornAIChip&) const = default;
};
