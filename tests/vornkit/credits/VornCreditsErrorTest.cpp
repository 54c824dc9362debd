/*
 * Checks the log line, English text and Turkish text of VornCreditsError values through one table.
 * Each case pairs an error with its three expected strings, and a single loop compares them.
 */
#include "vornkit/credits/VornCreditsError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

// Adds nothing to its base; it only gives these tests their own suite name.
class VornCreditsErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornCreditsErrorTest, EveryKindHasItsLogLineAndTexts)
{
    struct Case {
        const char* label;
        VornCreditsError error;
        VornErrorTexts expected;
    };
    // The server case shows that a line break in the body becomes a space and that braces are kept
    // as plain text, not filled in as a placeholder. Its log line carries the status but not the
    // body, and the sign-in log line leaves out the reason. The 5 given to insufficientCredits
    // appears in none of its texts.
    const std::vector<Case> cases = {
        {"credits", VornCreditsError::insufficientCredits(5),
         {"credits: insufficient credits",
          "Insufficient ZarquelOn Credits. Top up at zarquelon.com or switch to your own API key / local Ollama.",
          "ZarquelOn Krediniz yetersiz. zarquelon.com üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel "
          "Ollama'ya geçebilirsiniz."}},
        {"server", VornCreditsError::serverError(500, "bad\ngateway {message}"),
         {"credits: server error 500", "HTTP 500: bad gateway {message}", "HTTP 500: bad gateway {message}"}},
        {"sign-in", VornCreditsError::signInFailed("denied {host}"),
         {"credits: sign-in failed", "denied {host}", "denied {host}"}},
        {"gateway", VornCreditsError::invalidGatewayURL(),
         {"credits: invalid gateway URL", "Invalid ZarquelOn API gateway URL.", "Geçersiz ZarquelOn API geçit adresi."}},
        {"not signed in", VornCreditsError::notSignedIn(),
         {"credits: not signed in", "Connect your zarquelon.com account first to use ZarquelOn Credits.",
          "ZarquelOn Kredisi kullanmak için önce zarquelon.com hesabınızı bağlayın."}},
        {"unauthorized", VornCreditsError::unauthorized(),
         {"credits: unauthorized", "Your ZarquelOn session expired. Please reconnect your zarquelon.com account.",
          "ZarquelOn oturumunuzun süresi doldu. Lütfen zarquelon.com hesabınızı yeniden bağlayın."}},
        {"timed out", VornCreditsError::signInTimedOut(),
         {"credits: sign-in timed out", "Browser sign-in timed out. Please try connecting again.",
          "Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin."}},
        {"cancelled", VornCreditsError::signInCancelled(),
         {"credits: sign-in cancelled", "Sign-in was cancelled.", "Hesap bağlantısı iptal edildi."}},
    };
    for (const Case& c : cases) {
        // Adds the label to any failure inside the loop, which would otherwise not say which error
        // it was.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
        // Asks for the Turkish text directly as well, so that both ways of getting it must agree.
        EXPECT_EQ(c.error.localizedDescription(VornLanguage::tr), c.expected.tr);
    }
}
