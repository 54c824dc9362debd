#pragma once

#include <functional>
#include <optional>

#include "vornkit/credits/VornAppBudgetStatus.h"

// The running app's caps as the budget editor reads and writes them. Save and delete wait on the gateway, so they
// report later through `done` (on any thread) whether the store reported success; a refused or failed request
// reports false.
class VornBudgetEditorSource {
public:
    using Completion = std::function<void(bool succeeded)>;
    virtual ~VornBudgetEditorSource() = default;
    [[nodiscard]] virtual std::optional<VornAppBudgetStatus> currentAppBudget() const = 0;
    [[nodiscard]] virtual bool isSavingBudget() const = 0;
    virtual void saveAppBudget(std::optional<double> dailyLimitCredits, std::optional<double> monthlyLimitCredits,
                               Completion done) = 0;
    virtual void deleteAppBudget(Completion done) = 0;
};
