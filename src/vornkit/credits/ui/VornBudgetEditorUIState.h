#pragma once

#include <optional>
#include <string>
#include <utility>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/ui/VornBudgetEditorSource.h"
#include "vornkit/language/VornLanguage.h"

// The caps a save sends: absent means no cap.
using VornBudgetCaps = std::pair<std::optional<double>, std::optional<double>>;

// What the budget editor holds while the user edits: the texts as typed and the two messages. Only the store
// decides whether a save or clear worked; "saved" is shown on its word alone.
class VornBudgetEditorUIState {
public:
    bool isExpanded = false;
    std::string dailyLimitText;
    std::string monthlyLimitText;
    std::optional<std::string> validationError;
    std::optional<std::string> savedNotice;

    // Fills both fields from the caps (empty for none) and drops a validation message.
    void hydrate(const std::optional<VornAppBudgetStatus>& budget);
    // The header tap: opening refills from the source and drops the saved notice; closing keeps everything.
    void toggle(const VornBudgetEditorSource& source);
    // Drops both messages and validates both fields: the caps to send, or none (and the validation message) when a
    // field is unacceptable, in which case nothing may be sent.
    [[nodiscard]] std::optional<VornBudgetCaps> beginSave(VornLanguage language);
    // The store's answer to a save or a clear; only success changes anything.
    void finishSave(bool succeeded, VornLanguage language);
    void finishClear(bool succeeded, VornLanguage language);

    // Clear is offered only for a budget with a cap above 0.
    [[nodiscard]] static bool canClear(const std::optional<VornAppBudgetStatus>& budget);
};

