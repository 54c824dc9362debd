/*
 * Checks the short texts of the credits wallet: the pill label, its tooltip, the warning symbol,
 * the held and dollar amounts and the invitation to connect. Two helpers build a signed-in
 * snapshot and a budget warning, and each test changes one or two fields to see which text
 * follows. Balances are the stored micros divided by the account's credit unit, then formatted for
 * the language. Being signed in is checked ahead of everything else, so data left in a signed-out
 * snapshot must not reach the texts.
 */
#include <string>

#include <gtest/gtest.h>

#include "vornkit/credits/ui/VornCreditsWalletText.h"

namespace {

// Gives a healthy account with no warnings, so a test sees just the effect of the field it
// changes. The profile is filled in as well as flagged, which lets tests write through
// snapshot.profile directly.
VornCreditsCardSnapshot walletSignedIn(std::int64_t availableMicros, std::int64_t unitMicros)
{
    VornCreditsCardSnapshot snapshot;
    snapshot.isSignedIn = true;
    snapshot.hasProfile = true;
    VornCreditAccountProfile profile;
    profile.availableMicros = availableMicros;
    profile.creditUnitMicros = unitMicros;
    snapshot.profile = profile;
    snapshot.health = VornCreditsHealth::healthy;
    return snapshot;
}

VornBudgetWarning walletWarning(std::string message)
{
    VornBudgetWarning w;
    w.kind = "daily";
    w.severity = "warning";
    w.message = std::move(message);
    return w;
}

TEST(VornCreditsWalletTextTest, PillShowsTheBalanceOnlyWithAProfile)
{
    using VornCreditsWalletText::pillLabel;
    // 12,500,000 micros over a unit of 1,000,000 is 12.5 credits.
    EXPECT_EQ(pillLabel(walletSignedIn(12'500'000, 1'000'000), VornLanguage::en), "12.5 cr");
    EXPECT_EQ(pillLabel(walletSignedIn(12'500'000, 1'000'000), VornLanguage::tr), "12,5 kr");
    // A unit of 0 divides by 1.
    EXPECT_EQ(pillLabel(walletSignedIn(7, 0), VornLanguage::en), "7 cr");
    // A negative balance is shown as zero, not with a minus sign.
    EXPECT_EQ(pillLabel(walletSignedIn(-5, 1000), VornLanguage::en), "0 cr");

    VornCreditsCardSnapshot noProfile;
    noProfile.isSignedIn = true;
    EXPECT_EQ(pillLabel(noProfile, VornLanguage::en), "Credits");
    EXPECT_EQ(pillLabel(VornCreditsCardSnapshot{}, VornLanguage::tr), "Kredi");
    // A profile left over from before a sign-out is not shown.
    VornCreditsCardSnapshot signedOut = walletSignedIn(5000, 1000);
    signedOut.isSignedIn = false;
    EXPECT_EQ(pillLabel(signedOut, VornLanguage::en), "Credits");
}

TEST(VornCreditsWalletTextTest, TooltipJoinsBalanceAccountAndFirstWarning)
{
    using VornCreditsWalletText::tooltipText;
    VornCreditsCardSnapshot snapshot = walletSignedIn(2'500'000, 1000);
    snapshot.profile->email = "u@example.com";
    // Two warnings are set so that the texts below prove the second one is left out.
    snapshot.budgetWarnings = {walletWarning("Daily cap almost reached"), walletWarning("second")};
    EXPECT_EQ(tooltipText(snapshot, VornLanguage::en), "2,500 cr · u@example.com — Daily cap almost reached");
    EXPECT_EQ(tooltipText(snapshot, VornLanguage::tr), "2.500 kr · u@example.com — Daily cap almost reached");

    // A missing email is replaced by the portal's name, but an email that is present and empty is
    // used as it is, leaving nothing after the dot.
    snapshot.budgetWarnings.clear();
    snapshot.profile->email.reset();
    EXPECT_EQ(tooltipText(snapshot, VornLanguage::en), "2,500 cr · zarquelon.com");
    snapshot.profile->email = "";
    EXPECT_EQ(tooltipText(snapshot, VornLanguage::en), "2,500 cr · ");

    EXPECT_EQ(tooltipText(VornCreditsCardSnapshot{}, VornLanguage::en),
              "Connect your zarquelon.com shared credits wallet");
    EXPECT_EQ(tooltipText(VornCreditsCardSnapshot{}, VornLanguage::tr),
              "zarquelon.com ortak kredi cüzdanınızı bağlayın");
}

TEST(VornCreditsWalletTextTest, WarningSymbolOnlyWhenSignedInAndSomethingNeedsAttention)
{
    using VornCreditsWalletText::showsWarningSymbol;
    // Baseline for the copies below: each one raises a single cause, so each cause must be enough
    // to show the symbol.
    const VornCreditsCardSnapshot calm = walletSignedIn(5000, 1000);
    EXPECT_FALSE(showsWarningSymbol(calm));

    VornCreditsCardSnapshot low = calm;
    low.profile->lowBalance = true;
    EXPECT_TRUE(showsWarningSymbol(low));
    VornCreditsCardSnapshot warned = calm;
    warned.budgetWarnings = {walletWarning("x")};
    EXPECT_TRUE(showsWarningSymbol(warned));
    for (const VornCreditsHealth health : {VornCreditsHealth::warning, VornCreditsHealth::critical}) {
        VornCreditsCardSnapshot unhealthy = calm;
        unhealthy.health = health;
        EXPECT_TRUE(showsWarningSymbol(unhealthy));
    }
    // Signed in without a profile yet: a warning health still shows it.
    VornCreditsCardSnapshot noProfile;
    noProfile.isSignedIn = true;
    noProfile.health = VornCreditsHealth::critical;
    EXPECT_TRUE(showsWarningSymbol(noProfile));

    // Copied from the low-balance snapshot and given the other two causes as well, so all three
    // are present and signing out alone has to hide the symbol.
    VornCreditsCardSnapshot signedOut = low;
    signedOut.isSignedIn = false;
    signedOut.health = VornCreditsHealth::critical;
    signedOut.budgetWarnings = {walletWarning("x")};
    EXPECT_FALSE(showsWarningSymbol(signedOut));
}

TEST(VornCreditsWalletTextTest, HeldAndDollarTexts)
{
    VornCreditAccountProfile profile;
    profile.creditUnitMicros = 1000;
    EXPECT_EQ(VornCreditsWalletText::heldText(profile, VornLanguage::en), std::nullopt);
    // One micro over a unit of 1000 is 0.001 credits, which rounds to 0, yet the text still
    // appears: the stored amount decides that, not the rounded one.
    profile.heldMicros = 1;
    EXPECT_EQ(VornCreditsWalletText::heldText(profile, VornLanguage::en), "· Held: 0");
    profile.heldMicros = 1500;
    EXPECT_EQ(VornCreditsWalletText::heldText(profile, VornLanguage::tr), "· Bloke: 1,5");

    // Dollars are micros divided by a million, whatever the credit unit. Negative amounts show as
    // zero without a sign, and 5 micros round down to zero cents.
    EXPECT_EQ(VornCreditsWalletText::dollarsText(2'500'000), "≈ $2.50");
    EXPECT_EQ(VornCreditsWalletText::dollarsText(-1), "≈ $0.00");
    EXPECT_EQ(VornCreditsWalletText::dollarsText(5), "≈ $0.00");
}

TEST(VornCreditsWalletTextTest, ConnectTextNamesThePortal)
{
    EXPECT_EQ(VornCreditsWalletText::connectText(VornLanguage::en),
              "Connect your zarquelon.com account once to share ZarquelOn AI credits and per-app spending limits "
              "across all ZarquelOn apps.");
    EXPECT_EQ(VornCreditsWalletText::connectText(VornLanguage::tr),
              "Tek seferde zarquelon.com hesabınızı bağlayarak tüm ZarquelOn uygulamalarında ortak AI kredisi ve "
              "uygulama bazlı harcama limiti kullanın.");
}

} // namespace
