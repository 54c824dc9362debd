#pragma once

#include "vornkit/credits/ui/VornLanguageAwareUIState.h"

// The credits pill's state: whether its wallet popover is shown. Lives as long as the pill.
class VornCreditsHeaderPillUIState : public VornLanguageAwareUIState {
public:
    using VornLanguageAwareUIState::VornLanguageAwareUIState;
    bool isPopoverPresented = false;
};
