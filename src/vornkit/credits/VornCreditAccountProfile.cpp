/*
 * Converts an account's micros into credits and dollars, folds a newer balance into a copy of the
 * profile, and reads and writes the profile as JSON. The stored amounts are integers; doubles
 * appear at the edges, and `vornCreditsMicros` brings them back into range.
 */
#include "vornkit/credits/VornCreditAccountProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vornkit/credits/VornCreditsPortal.h"
#include "vornkit/json/VornJsonFields.h"
#include "vornkit/utilities/VornSaturatingAdd.h"

double VornCreditAccountProfile::creditsAvailable() const
{
    // A unit below 1 counts as 1, which avoids dividing by zero. 2,500,000 micros at 1000 per
    // credit are 2500 credits.
    return static_cast<double>(availableMicros) / static_cast<double>(creditUnitMicros > 1 ? creditUnitMicros : 1);
}

double VornCreditAccountProfile::creditsHeld() const
{
    return static_cast<double>(heldMicros) / static_cast<double>(creditUnitMicros > 1 ? creditUnitMicros : 1);
}

double VornCreditAccountProfile::availableUSD() const { return static_cast<double>(availableMicros) / 1'000'000.0; }

VornCreditAccountProfile VornCreditAccountProfile::updatingBalance(std::optional<double> usd,
                                                                   std::optional<double> credits) const
{
    const std::int64_t unit = creditUnitMicros > 1 ? creditUnitMicros : 1;
    std::int64_t available = 0;
    // A NaN or infinite dollar figure is passed over, so the credit figure still gets its turn.
    if (usd && std::isfinite(*usd)) {
        available = vornCreditsMicros(*usd * 1'000'000.0);
    } else if (credits && std::isfinite(*credits)) {
        available = vornCreditsMicros(*credits * static_cast<double>(unit));
    } else {
        return *this;
    }
    VornCreditAccountProfile updated = *this;
    updated.availableMicros = available;
    // The reply carries no held amount, so the known one is kept and the total is rebuilt from it,
    // to agree with the new available figure.
    updated.balanceMicros = vornSaturatingAdd(available, heldMicros);
    updated.creditUnitMicros = unit;
    const double threshold = lowBalanceThresholdCredits.value_or(2000.0);
    // Nothing available is low even with a threshold of 0. With 1,500,000 micros, a unit of 1000
    // and no threshold set, 1500 credits fall below 2000 and count as low.
    updated.lowBalance =
        available == 0 || static_cast<double>(available) / static_cast<double>(unit) < threshold;
    return updated;
}

namespace {

const auto& creditAccountProfileFields()
{
    using VornJsonFields::field;
    using S = VornCreditAccountProfile;
    static const auto table = VornJsonFields::table<S>(
        "profile", field("user_id", &S::userId), field("email", &S::email), field("name", &S::name),
        field("available_micros", &S::availableMicros, 0), field("held_micros", &S::heldMicros, 0),
        field("balance_micros", &S::balanceMicros, 0), field("credit_unit_micros", &S::creditUnitMicros, 1000),
        field("low_balance", &S::lowBalance, false),
        field("portal_url", &S::portalUrl, VornCreditsPortal::defaultPortalURL),
        field("low_balance_threshold_credits", &S::lowBalanceThresholdCredits),
        field("app_budgets", &S::appBudgets), field("current_app_budget", &S::currentAppBudget),
        field("budget_warnings", &S::budgetWarnings));
    return table;
}

} // namespace

void to_json(nlohmann::json& json, const VornCreditAccountProfile& profile)
{
    json = VornJsonFields::write(profile, creditAccountProfileFields());
}

void from_json(const nlohmann::json& json, VornCreditAccountProfile& profile)
{
    VornCreditAccountProfile read = VornJsonFields::read(json, creditAccountProfileFields());
    // Without a balance of its own the balance is what is available and held; a unit below 1 counts as 1.
    if (!VornJson::has(json, "balance_micros")) {
        // The key is tested rather than the value, because a balance sent as 0 must stay 0 and
        // would look the same as the default.
        read.balanceMicros = vornSaturatingAdd(read.availableMicros, read.heldMicros);
    }
    read.creditUnitMicros = std::max<std::int64_t>(read.creditUnitMicros, 1);
    // The target is assigned last, so an exception while reading leaves the caller's profile as it
    // was.
    profile = std::move(read);
}

std::int64_t vornCreditsMicros(double amount)
{
    const double rounded = std::round(amount);
    // Written as a negated comparison so that NaN, which compares false, also gives 0.
    if (!(rounded > 0)) {
        return 0;
    }
    // As a double this literal is 2 to the power 63, one past the largest integer. Converting a
    // value that high would be undefined, so it is clamped before the cast; infinity from an
    // overflowing product ends here too.
    if (rounded >= 9223372036854775807.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(rounded);
}
