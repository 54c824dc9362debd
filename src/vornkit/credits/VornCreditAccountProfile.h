#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vornkit/credits/VornAppBudgetStatus.h"
#include "vornkit/credits/VornBudgetWarning.h"

// The signed-in account as the gateway describes it. Money in micros (millionths of a US dollar); one credit is
// `creditUnitMicros` micros. Decoding is lenient: no key is required.
struct VornCreditAccountProfile {
    std::optional<std::string> userId;
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::int64_t balanceMicros = 0;
    std::int64_t heldMicros = 0;
    std::int64_t availableMicros = 0;
    std::int64_t creditUnitMicros = 1000;
    bool lowBalance = false;
    std::string portalUrl;
    std::optional<double> lowBalanceThresholdCredits;
    std::optional<std::vector<VornAppBudgetStatus>> appBudgets;
    std::optional<VornAppBudgetStatus> currentAppBudget;
    std::optional<std::vector<VornBudgetWarning>> budgetWarnings;

    bool operator==(const VornCreditAccountProfile&) const = default;

    [[nodiscard]] double creditsAvailable() const;
    [[nodiscard]] double creditsHeld() const;
    [[nodiscard]] double availableUSD() const;

    // The profile with a live balance from a chat reply folded in: the US dollar figure when finite, else the
    // credit figure when finite, else the profile unchanged. Amounts are rounded half away from zero, floored at 0
    // and held within the 64-bit range.
    [[nodiscard]] VornCreditAccountProfile updatingBalance(std::optional<double> availableUSD,
                                                           std::optional<double> creditsAvailable) const;
};

// Rounds half away from zero, floors at 0 and clamps to the largest 64-bit integer.
[[nodiscard]] std::int64_t vornCreditsMicros(double amount);

void to_json(nlohmann::json& json, const VornCreditAccountProfile& profile);
void from_json(const nlohmann::json& json, VornCreditAccountProfile& profile);
