#pragma once

#include <optional>
#include <string>

#include "vornkit/ai/VornAIConfig.h"
#include "vornkit/ai/ui/VornAIModelFilterCategory.h"
#include "vornkit/credits/ui/VornLanguageAwareUIState.h"
#include "vornkit/core/VornSecureBuffer.h"

// The AI settings card's editing state: search, chip, key input and its feedback, the open panels, and a
// model choice that waits for the user to accept a new server for the own API key.
class VornAIUnifiedSettingsUIState : public VornLanguageAwareUIState {
public:
    // A configuration the card will write only after the user accepts sending the key to `host`.
    struct PendingEndpoint {
        VornAIConfig config;
        std::string host;
        bool operator==(const PendingEndpoint&) const = default;
    };

    explicit VornAIUnifiedSettingsUIState(Dispatcher dispatcher = {},
                                          VornNotificationCenter& center = VornNotificationCenter::defaultCenter())
        : VornLanguageAwareUIState(std::move(dispatcher), center)
    {
    }

    std::string searchQuery;
    VornAIModelFilterCategory selectedCategory = VornAIModelFilterCategory::all;
    // The key as typed, untrimmed; only a wiping buffer ever holds it.
    VornSecureBuffer apiKeyInput;
    std::optional<std::string> apiKeyFeedback;
    // The last save or clear failed: the feedback is shown as an error.
    bool apiKeyFeedbackIsError = false;
    bool showBudgetEditor = false;
    bool showAllModels = false;
    bool showOwnKeySection = false;
    bool showAdvancedSettings = false;
    std::optional<PendingEndpoint> pendingEndpoint;
    // A model whose catalog address could not be used (not https); shown until the next choice.
    std::optional<std::string> selectionNotice;
    // The endpoint field's text while it is not an address the card accepts.
    std::optional<std::string> endpointDraft;

    // Whether the typed key holds something besides white space.
    [[nodiscard]] bool hasAPIKey() const;
};
