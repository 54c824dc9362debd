#pragma once

#include "vornkit/credits/ui/VornLanguageAwareUIState.h"

// The wallet popover's state: nothing of its own beyond following language changes.
class VornCreditsWalletPopoverUIState : public VornLanguageAwareUIState {
public:
    using VornLanguageAwareUIState::VornLanguageAwareUIState;
};
