#pragma once

#include <optional>
#include <string>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/localization/VornLanguage.h"

// The running app's caps as the budget editor reads and writes them. Save and delete return whether the store
// reported success; a refused or failed request returns false.
class VornBudgetEditorSource {
public:
    virtual ~VornBudgetEditorSource() = default;
    [[nodiscard]] virtual std::optional<VornAppBudgetStatus> currentAppBudget() const = 0;
    [[nodiscard]] virtual bool isSavingBudget() const = 0;
    virtual bool saveAppBudget(std::optional<double> dailyLimitCredits, std::optional<double> monthlyLimitCredits) = 0;
    virtual bool deleteAppBudget() = 0;
};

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
    // Validates both fields, then asks the source to save; nothing is sent when a field is unacceptable.
    void saveCaps(VornBudgetEditorSource& source, VornLanguage language);
    void clearCaps(VornBudgetEditorSource& source, VornLanguage language);

    // Clear is offered only for a budget with a cap above 0.
    [[nodiscard]] static bool canClear(const std::optional<VornAppBudgetStatus>& budget);
};

class VornCreditsAccountStore;

// The editor's source on the credits store, always for the running app and never touching the low-balance
// threshold.
class VornBudgetEditorStoreSource final : public VornBudgetEditorSource {
public:
    explicit VornBudgetEditorStoreSource(VornCreditsAccountStore& store) : m_store(store) {}
    [[nodiscard]] std::optional<VornAppBudgetStatus> currentAppBudget() const override;
    [[nodiscard]] bool isSavingBudget() const override;
    bool saveAppBudget(std::optional<double> dailyLimitCredits, std::optional<double> monthlyLimitCredits) override;
    bool deleteAppBudget() override;

private:
    VornCreditsAccountStore& m_store;
};
