/*
 * Composes the pill, tooltip and wallet texts, in English or Turkish, from a snapshot or profile
 * handed in; nothing is kept between calls. showsBalance() decides for both the pill and the
 * tooltip whether there is a balance to show or an invitation, so the two agree for the same
 * snapshot. Credit amounts are formatted for the language by VornCreditsUIFormatter, while the
 * dollar text looks the same in both.
 */
#include "vornkit/credits/ui/VornCreditsWalletText.h"

#include <charconv>
#include <cmath>

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/credits/ui/VornCreditsUIFormatter.h"
#include "vornkit/language/VornText.h"

namespace VornCreditsWalletText {

namespace {

// Balances are counted in millionths of a dollar; the size of a credit plays no part in the dollar
// text.
constexpr double walletMicrosPerDollar = 1'000'000.0;

std::string portalHost()
{
    return std::string(VornAICreditsGateway::portalHost);
}

} // namespace

std::string creditUnit(VornLanguage language)
{
    return vornText("cr", "kr", language);
}

std::string creditsWithUnit(double credits, VornLanguage language)
{
    return VornCreditsUIFormatter::formatCredits(credits, language) + " " + creditUnit(language);
}

std::string dollarsText(std::int64_t availableMicros)
{
    double dollars = static_cast<double>(availableMicros) / walletMicrosPerDollar;
    if (!std::isfinite(dollars) || dollars < 0) {
        dollars = 0;
    }
    char buffer[64];
    // 1250000 micros give "1.25". The result needs no error check: the largest 64-bit amount is
    // about 9.2 trillion dollars, 16 characters with its fraction, and the buffer holds 64.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, dollars, std::chars_format::fixed, 2);
    return "≈ $" + std::string(buffer, result.ptr);
}

bool showsBalance(const VornCreditsCardSnapshot& snapshot)
{
    return snapshot.isSignedIn && snapshot.profile.has_value();
}

std::string pillLabel(const VornCreditsCardSnapshot& snapshot, VornLanguage language)
{
    if (showsBalance(snapshot)) {
        // The profile may be read here without a further test because showsBalance() has just
        // confirmed it.
        return creditsWithUnit(snapshot.profile->creditsAvailable(), language);
    }
    return vornText("Credits", "Kredi", language);
}

std::string tooltipText(const VornCreditsCardSnapshot& snapshot, VornLanguage language)
{
    if (!showsBalance(snapshot)) {
        return vornText("Connect your " + portalHost() + " shared credits wallet",
                        portalHost() + " ortak kredi cüzdanınızı bağlayın", language);
    }
    // An e-mail that is present but empty still stands in for the host: nothing follows the dot then.
    std::string text = creditsWithUnit(snapshot.profile->creditsAvailable(), language) + " · " +
                       snapshot.profile->email.value_or(portalHost());
    // Only the first warning is shown, so the order of the list decides which one the user reads.
    if (!snapshot.budgetWarnings.empty()) {
        text += " — " + snapshot.budgetWarnings.front().message;
    }
    return text;
}

bool showsWarningSymbol(const VornCreditsCardSnapshot& snapshot)
{
    if (!snapshot.isSignedIn) {
        return false;
    }
    // The profile is tested before its flag is read, since it can be absent while signed in;
    // budget warnings and health then still raise the mark by themselves.
    return (snapshot.profile && snapshot.profile->lowBalance) || !snapshot.budgetWarnings.empty() ||
           snapshot.health == VornCreditsHealth::warning || snapshot.health == VornCreditsHealth::critical;
}

std::optional<std::string> heldText(const VornCreditAccountProfile& profile, VornLanguage language)
{
    // Tests the raw micros, not the rounded text, so even a tiny hold gets its line.
    if (profile.heldMicros < 1) {
        return std::nullopt;
    }
    return "· " + vornText("Held", "Bloke", language) + ": " +
           VornCreditsUIFormatter::formatCredits(profile.creditsHeld(), language);
}

std::string connectText(VornLanguage language)
{
    return vornText("Connect your " + portalHost() +
                        " account once to share ZarquelOn AI credits and per-app spending limits across all ZarquelOn apps.",
                    "Tek seferde " + portalHost() +
                        " hesabınızı bağlayarak tüm ZarquelOn uygulamalarında ortak AI kredisi ve uygulama bazlı harcama "
                        "limiti kullanın.",
                    language);
}

} // namespace VornCreditsWalletText
