/*
 * Holds the editor's texts and messages around a save or clear whose outcome arrives later.
 * Opening fills the fields, beginSave turns them into caps for the caller to send, and the
 * matching finish method takes the result. This code never sends a request itself.
 */
#include "vornkit/credits/ui/VornBudgetEditorUIState.h"

#include "vornkit/credits/ui/VornCreditsUIFormatter.h"
#include "vornkit/language/VornText.h"

void VornBudgetEditorUIState::hydrate(const std::optional<VornAppBudgetStatus>& budget)
{
    dailyLimitText = VornCreditsUIFormatter::editableNumberText(budget ? budget->dailyLimitCredits : std::nullopt);
    monthlyLimitText = VornCreditsUIFormatter::editableNumberText(budget ? budget->monthlyLimitCredits : std::nullopt);
    validationError.reset();
}

void VornBudgetEditorUIState::toggle(const VornBudgetEditorSource& source)
{
    if (!isExpanded) {
        // Edits left unsaved when the editor was closed are overwritten here at the next opening.
        hydrate(source.currentAppBudget());
        savedNotice.reset();
    }
    isExpanded = !isExpanded;
}

std::optional<VornBudgetCaps> VornBudgetEditorUIState::beginSave(VornLanguage language)
{
    validationError.reset();
    savedNotice.reset();
    const VornLimitInput daily = VornCreditsUIFormatter::parseLimitInput(dailyLimitText);
    const VornLimitInput monthly = VornCreditsUIFormatter::parseLimitInput(monthlyLimitText);
    // One unacceptable field blocks both caps, so a save is never half applied; the typed texts
    // stay for correction.
    if (!daily.valid || !monthly.valid) {
        validationError = vornText("Enter valid non-negative numbers (or leave blank for unlimited).",
                                   "Geçerli, negatif olmayan sayılar girin (limitsiz için boş bırakın).", language);
        return std::nullopt;
    }
    return VornBudgetCaps{daily.value, monthly.value};
}

void VornBudgetEditorUIState::finishSave(bool succeeded, VornLanguage language)
{
    if (succeeded)
        savedNotice = vornText("App limits updated.", "Uygulama limitleri güncellendi.", language);
}

void VornBudgetEditorUIState::finishClear(bool succeeded, VornLanguage language)
{
    if (!succeeded)
        return;
    // Empties the fields directly, without rereading the source, so the result does not depend on
    // when the source's budget is refreshed.
    dailyLimitText.clear();
    monthlyLimitText.clear();
    validationError.reset();
    savedNotice = vornText("Caps removed.", "Limitler kaldırıldı.", language);
}

bool VornBudgetEditorUIState::canClear(const std::optional<VornAppBudgetStatus>& budget)
{
    if (!budget)
        return false;
    // Presence is tested before each value is read. A daily cap of 0 with a monthly cap of 20
    // gives true; two zeros give false.
    return (budget->dailyLimitCredits && *budget->dailyLimitCredits > 0)
        || (budget->monthlyLimitCredits && *budget->monthlyLimitCredits > 0);
}
