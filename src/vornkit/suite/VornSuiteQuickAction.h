#pragma once

#include <string>
#include <string_view>

#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/suite/VornSuiteCommandKind.h"

// The colour roles of the quick-action chips; the desktop layer maps them to glass colours.
enum class VornSuiteQuickActionTint {
    accentViolet, // #A98BFF
    warning,
    danger,
    rose, // #FF6B81
    accentCyan, // #38E8FF
};

// One chip of the quick-actions row, its texts already resolved in the row's language.
struct VornSuiteQuickAction {
    int number = 0; // place in the catalogue, 1 to 9
    VornSuiteApp target = VornSuiteApp::vornHeap;
    VornSuiteCommandKind kind = VornSuiteCommandKind::heapSmartOffload;
    std::string title;
    std::string tooltip;
    std::string_view symbol;
    VornSuiteQuickActionTint tint = VornSuiteQuickActionTint::accentViolet;
    bool emphasized = false;
    bool bringToFront = false;
    std::string_view successEN;
    std::string_view successTR;

    bool operator==(const VornSuiteQuickAction&) const = default;
};
