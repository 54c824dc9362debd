/*
 * Checks how the credits records are read from JSON, which figures they derive, and how errors
 * become text for the user. The JSON tests push literal text through parse and get, so the
 * record's own conversion decides between a default, a corrected value and a throw. The profile
 * tolerates absent keys but not wrong types, while the sign-in start and the models response
 * refuse an incomplete object. The balance tests then fold live figures into a profile and check
 * that the available, held and total amounts agree.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "vornkit/credits/VornCreditAccountProfile.h"
#include "vornkit/credits/VornCreditsError.h"
#include "vornkit/credits/VornCreditsPortal.h"
#include "vornkit/credits/VornDevicePollResult.h"
#include "vornkit/credits/VornDeviceSignInStart.h"
#include "vornkit/credits/VornGatewayAIModelsResponse.h"
#include "vornkit/json/VornJson.h"

namespace {

// Goes through the same conversion as a real reply, so a type error in a field or a nested record
// leaves here as VornJson::Error.
VornCreditAccountProfile profileFrom(const std::string& text)
{
    return VornJson::parse(text).get<VornCreditAccountProfile>();
}

TEST(VornCreditAccountProfile, EmptyObjectTakesEveryDefault)
{
    const auto profile = profileFrom("{}");
    // The three are optionals, so this asks whether a value is present, not what it holds.
    EXPECT_FALSE(profile.userId || profile.email || profile.name);
    EXPECT_EQ(profile.balanceMicros, 0);
    EXPECT_EQ(profile.heldMicros, 0);
    EXPECT_EQ(profile.availableMicros, 0);
    EXPECT_EQ(profile.creditUnitMicros, 1000);
    EXPECT_FALSE(profile.lowBalance);
    EXPECT_EQ(profile.portalUrl, VornCreditsPortal::defaultPortalURL);
    EXPECT_FALSE(profile.lowBalanceThresholdCredits);
    EXPECT_FALSE(profile.appBudgets.has_value()); // absent, not an empty list
    EXPECT_FALSE(profile.currentAppBudget.has_value());
    EXPECT_FALSE(profile.budgetWarnings.has_value());
}

TEST(VornCreditAccountProfile, BalanceDefaultsToAvailablePlusHeldAndDerivesCredits)
{
    const auto profile = profileFrom(R"({"available_micros":5000000,"held_micros":250000})");
    // The reply has no balance key, so it is the sum 5,000,000 + 250,000. With the default unit of
    // 1000 micros, available is 5,000,000 / 1000 = 5000 credits, and with a million micros to the
    // dollar it is 5 USD.
    EXPECT_EQ(profile.balanceMicros, 5'250'000);
    EXPECT_DOUBLE_EQ(profile.creditsAvailable(), 5000);
    EXPECT_DOUBLE_EQ(profile.creditsHeld(), 250);
    EXPECT_DOUBLE_EQ(profile.availableUSD(), 5);
    // A sum beyond 64 bits saturates instead of wrapping to a negative balance.
    const auto huge = profileFrom(R"({"available_micros":9223372036854775807,"held_micros":10})");
    EXPECT_EQ(huge.balanceMicros, std::numeric_limits<std::int64_t>::max());
}

TEST(VornCreditAccountProfile, CreditUnitAndPortalRules)
{
    // Zero and negative units are raised to 1, which keeps the division by the unit defined. A
    // null counts as an absent key and gives the default of 1000 instead.
    EXPECT_EQ(profileFrom(R"({"credit_unit_micros":0})").creditUnitMicros, 1);
    EXPECT_EQ(profileFrom(R"({"credit_unit_micros":-5})").creditUnitMicros, 1);
    EXPECT_EQ(profileFrom(R"({"credit_unit_micros":null})").creditUnitMicros, 1000);
    EXPECT_EQ(profileFrom(R"({"portal_url":null})").portalUrl, VornCreditsPortal::defaultPortalURL);
    // An empty string is a value that was given, so it is kept; null and a missing key fall back
    // to the default address.
    EXPECT_EQ(profileFrom(R"({"portal_url":""})").portalUrl, "");
}

TEST(VornCreditAccountProfile, WrongTypesAndBadNestedRecordsFailTheWholeProfile)
{
    // Each text is well-formed JSON, so the throw comes from the conversion: a fraction for a
    // whole number, a number for a bool or a string, a budget without its app, a warning with only
    // a kind, and arrays or strings where an object belongs. One bad nested record costs the whole
    // profile; it is not dropped from its list.
    for (const char* text : {R"({"available_micros":2.5})", R"({"low_balance":1})", R"({"email":5})",
                             R"({"app_budgets":[{"daily_limit_credits":1}]})", R"({"budget_warnings":[{"kind":"k"}]})",
                             R"({"current_app_budget":[]})", R"([])", R"("x")"}) {
        EXPECT_THROW((void)profileFrom(text), VornJson::Error) << text;
    }
}

TEST(VornAppBudgetStatus, DefaultsRatiosAndLimits)
{
    const auto bare = VornJson::parse(R"({"app":"VornKelo"})").get<VornAppBudgetStatus>();
    EXPECT_EQ(bare.spentTodayCredits, 0);
    EXPECT_FALSE(bare.nearLimit || bare.exceeded || bare.hasAnyLimit());
    EXPECT_FALSE(bare.effectiveDailyRatio() || bare.effectiveMonthlyRatio());

    VornAppBudgetStatus budget;
    budget.app = "a";
    budget.dailyLimitCredits = 10;
    budget.spentTodayCredits = 4;
    // No ratio was given, so it is worked out as 4 / 10 = 0.4. Once dailyRatio is set to 0.9
    // below, that figure wins over the division.
    EXPECT_DOUBLE_EQ(*budget.effectiveDailyRatio(), 0.4);
    budget.dailyRatio = 0.9;
    EXPECT_DOUBLE_EQ(*budget.effectiveDailyRatio(), 0.9);
    // The given ratio has to go first, or it would hide what a limit of zero does. Such a limit
    // counts as no limit, so there is no ratio and no division by zero.
    budget.dailyRatio.reset();
    budget.dailyLimitCredits = 0;
    EXPECT_FALSE(budget.hasAnyLimit());
    EXPECT_FALSE(budget.effectiveDailyRatio());
    budget.monthlyLimitCredits = 50;
    budget.spentMonthCredits = 45;
    EXPECT_TRUE(budget.hasAnyLimit());
    // The daily limit is still 0, so the monthly one alone makes hasAnyLimit true, with 45 / 50 =
    // 0.9.
    EXPECT_DOUBLE_EQ(*budget.effectiveMonthlyRatio(), 0.9);
}

TEST(VornBudgetWarning, IdentityAndSeverity)
{
    const auto warning = VornJson::parse(R"({"kind":"low","severity":"CriTical","message":"m"})").get<VornBudgetWarning>();
    EXPECT_TRUE(warning.isCritical());
    // The severity test ignores case, but the identity keeps the spelling as received. A part that
    // this warning lacks leaves its place between the bars empty.
    EXPECT_EQ(warning.id(), "low|CriTical||m");
    VornBudgetWarning withEmptyApp = warning;
    withEmptyApp.app = "";
    EXPECT_EQ(withEmptyApp.id(), warning.id());
    withEmptyApp.severity = "warning";
    EXPECT_FALSE(withEmptyApp.isCritical());
}

TEST(VornCreditsWireRecords, StrictRecordsRequireEveryKey)
{
    const std::string start =
        R"({"device_code":"d","user_code":"U-1","verification_uri":"https://x/v","verification_uri_complete":"https://x/v?c=U-1","expires_in":600,"interval":5})";
    const auto decoded = VornJson::parse(start).get<VornDeviceSignInStart>();
    EXPECT_EQ(decoded.userCode, "U-1");
    EXPECT_EQ(decoded.interval, 5);
    // Encoding and decoding again must give an equal record, which would show a key written under
    // another name than the one it is read by.
    EXPECT_EQ(VornJson::parse(nlohmann::json(decoded).dump()).get<VornDeviceSignInStart>(), decoded);
    // Only verification_uri_complete is left out here, and that is enough for a throw.
    EXPECT_THROW((void)VornJson::parse(R"({"device_code":"d","user_code":"U","verification_uri":"v","expires_in":1,"interval":1})")
                     .get<VornDeviceSignInStart>(),
                 VornJson::Error);

    // Kept as text so that the reply without aliases differs from the good one in that key alone.
    // An empty alias list is accepted, a missing one is not.
    const std::string provider =
        R"({"id":"p","name":"P","description":"d","status":"ok","price_multiplier":1.5,"hold_usd":0.02,"models":["m1"]})";
    const auto models = VornJson::parse(R"({"credit_unit_micros":1000,"providers":[)" + provider + R"(],"aliases":[]})")
                            .get<VornGatewayAIModelsResponse>();
    ASSERT_EQ(models.providers.size(), 1U);
    EXPECT_DOUBLE_EQ(models.providers[0].priceMultiplier, 1.5);
    EXPECT_EQ(VornJson::parse(nlohmann::json(models).dump()).get<VornGatewayAIModelsResponse>(), models);
    EXPECT_THROW((void)VornJson::parse(R"({"credit_unit_micros":1000,"providers":[)" + provider + "]}")
                     .get<VornGatewayAIModelsResponse>(),
                 VornJson::Error);
    EXPECT_THROW((void)VornJson::parse(R"({"credit_unit_micros":1000,"providers":[{"id":"p"}],"aliases":[]})")
                     .get<VornGatewayAIModelsResponse>(),
                 VornJson::Error);
}

TEST(VornDevicePollResult, EqualityLooksAtTheTokenOnlyWhenApproved)
{
    EXPECT_EQ(VornDevicePollResult::approved(VornSecureBuffer(std::string_view("a"))), VornDevicePollResult::approved(VornSecureBuffer(std::string_view("a"))));
    EXPECT_NE(VornDevicePollResult::approved(VornSecureBuffer(std::string_view("a"))), VornDevicePollResult::approved(VornSecureBuffer(std::string_view("b"))));
    // Results of different kinds are unequal whatever token the approved one carries.
    EXPECT_NE(VornDevicePollResult::of(VornDevicePollResult::Kind::pending), VornDevicePollResult::approved(VornSecureBuffer(std::string_view(""))));
}

// One row of the balance table: the live figures and profile settings go in, the expected amount
// and low flag come out. The unit is in micros per credit and the threshold in credits, where no
// value means the built-in default.
struct BalanceCase {
    const char* name;
    std::optional<double> usd;
    std::optional<double> credits;
    std::int64_t unit;
    std::optional<double> threshold;
    std::int64_t expectedAvailable;
    bool expectedLow;
};

TEST(VornCreditAccountProfile, UpdatingBalanceFoldsALiveFigure)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Dollars are multiplied by 1,000,000 and credits by the unit: 2.5 USD gives 2,500,000, where
    // the 99 credits beside it would give 99,000. The rows place the default threshold above 1500
    // credits and no higher than 2500, since the first amount is low and the second is not.
    const BalanceCase cases[] = {
        {"USD wins over credits", 2.5, 99, 1000, std::nullopt, 2'500'000, false},
        {"credits below the default threshold", std::nullopt, 1500, 1000, std::nullopt, 1'500'000, true},
        {"credits above a given threshold", std::nullopt, 1500, 1000, 1000, 1'500'000, false},
        {"half rounds away from zero", std::nullopt, 2.5, 1, std::nullopt, 3, true},
        {"negative floors at zero", -3, std::nullopt, 1000, std::nullopt, 0, true},
        {"non-finite USD falls back to credits", inf, 3000, 1000, std::nullopt, 3'000'000, false},
        {"huge amount clamps", 1e300, std::nullopt, 1000, std::nullopt, std::numeric_limits<std::int64_t>::max(), false},
    };
    for (const auto& c : cases) {
        VornCreditAccountProfile profile;
        profile.heldMicros = 250'000;
        profile.creditUnitMicros = c.unit;
        profile.lowBalanceThresholdCredits = c.threshold;
        // Starts at the opposite of the expected flag, so a flag that was merely carried over
        // fails the row.
        profile.lowBalance = !c.expectedLow;
        const auto updated = profile.updatingBalance(c.usd, c.credits);
        EXPECT_EQ(updated.availableMicros, c.expectedAvailable) << c.name;
        EXPECT_EQ(updated.lowBalance, c.expectedLow) << c.name;
        // Adding the held 250,000 to the clamped maximum would overflow in the test itself, so
        // that row expects the total to saturate as well.
        if (c.expectedAvailable < std::numeric_limits<std::int64_t>::max()) {
            EXPECT_EQ(updated.balanceMicros, c.expectedAvailable + 250'000) << c.name;
        } else {
            EXPECT_EQ(updated.balanceMicros, std::numeric_limits<std::int64_t>::max()) << c.name;
        }
    }
}

TEST(VornCreditAccountProfile, UpdatingBalanceWithoutUsableFiguresChangesNothing)
{
    VornCreditAccountProfile profile;
    // Set directly, the zero bypasses the correction made when reading JSON. Without a usable
    // figure the profile comes back equal, zero included; a usable one raises the unit to 1.
    profile.creditUnitMicros = 0;
    profile.availableMicros = 7;
    EXPECT_EQ(profile.updatingBalance(std::nullopt, std::nullopt), profile);
    EXPECT_EQ(profile.updatingBalance(std::nan(""), std::numeric_limits<double>::infinity()), profile);
    EXPECT_EQ(profile.updatingBalance(1.0, std::nullopt).creditUnitMicros, 1);
}

TEST(VornCreditsError, TextsAndPlainServerMessages)
{
    EXPECT_EQ(VornCreditsError::serverError(0, "No HTTP response").localizedDescription(VornLanguage::tr),
              "HTTP 0: No HTTP response");
    EXPECT_EQ(VornCreditsError::notSignedIn().localizedDescription(VornLanguage::en),
              "Connect your zarquelon.com account first to use ZarquelOn Credits.");
    EXPECT_EQ(VornCreditsError::signInCancelled().localizedDescription(VornLanguage::tr), "Hesap bağlantısı iptal edildi.");
    EXPECT_EQ(VornCreditsError::signInFailed("custom").localizedDescription(VornLanguage::tr), "custom");
    // A server text reaches the user without control characters, without broken UTF-8, and bounded.
    const auto error = VornCreditsError::serverError(500, "a\nb\x1b[31m\xff" + std::string(1000, 'x') + "ü");
    // The newline and the escape character each become a space, while the printable rest of the
    // sequence stays.
    EXPECT_EQ(error.message().substr(0, 8), "a b [31m");
    EXPECT_LE(error.message().size(), VornCreditsError::maximumMessageBytes);
    // The text is four bytes, the last two forming one character. A limit of 3 falls between them,
    // so the cut moves back to 2.
    EXPECT_EQ(vornCreditsPlainText("ab\xc3\xbc", 3), "ab"); // never cut inside a character
}

} // namespace
