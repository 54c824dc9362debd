/*
 * Lets the card treat a key of white space alone as missing.
 */
#include "vornkit/ai/ui/VornAIUnifiedSettingsUIState.h"

#include "vornkit/utilities/VornPlainText.h"

bool VornAIUnifiedSettingsUIState::hasAPIKey() const
{
    return !VornPlainText::trimWhitespaceAndNewlines(apiKeyInput.view()).empty();
}
