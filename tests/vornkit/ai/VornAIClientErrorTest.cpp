/*
 * Checks the wording of AI client failures in three forms: the log line, the English text and the
 * Turkish text. One table pairs an error made by its factory function with the texts it must give,
 * and a single loop compares them, first as a whole through vornErrorTexts and then per language
 * through localizedDescription. The long sentences are shared constants, so a row shows only what
 * varies around them, such as the app name in front or the detail in brackets behind.
 */
#include "vornkit/ai/VornAIClientError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VornAIClientErrorTest : public VornTempHomeTest {};

// The budget sentences start with a space because the app name is put directly in front: "Notes" +
// tail gives "Notes reached its ...".
const std::string budgetEnglishTail =
    " reached its ZarquelOn credit spending limit. Increase or remove the limit from the Credits menu or "
    "zarquelon.com/en/usage, or switch to your own API key / local Ollama.";
const std::string budgetTurkishTail =
    " için belirlediğiniz ZarquelOn kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi menüsünden veya "
    "zarquelon.com/kullanim sayfasından limiti artırabilir ya da kendi API anahtarınıza / yerel Ollama'ya "
    "geçebilirsiniz.";
const std::string creditsEnglish =
    "Insufficient ZarquelOn Credits. Top up at zarquelon.com/en/credits or switch to your own API key / local Ollama.";
const std::string creditsTurkish = "ZarquelOn Krediniz yetersiz. zarquelon.com/kredi üzerinden kredi yükleyebilir "
                                   "veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz.";

} // namespace

TEST_F(VornAIClientErrorTest, EveryKindHasItsLogLineAndTexts)
{
    // The label is only for the failure trace; expected holds the log line, the English text and
    // the Turkish text, in that order.
    struct Case {
        const char* label;
        VornAIClientError error;
        VornErrorTexts expected;
    };
    // App name and detail are trimmed before use, so "  Notes \n" and " monthly cap " give "Notes
    // ... (monthly cap)". A blank value counts as a missing one: the name becomes "This app" and
    // the brackets disappear. The {host}, {detail} and {message} rows show that inserted text is
    // never expanded a second time.
    const std::vector<Case> cases = {
        {"budget of a named app", VornAIClientError::appBudgetExceeded("  Notes \n", " monthly cap "),
         {"AI: app budget exceeded", "Notes" + budgetEnglishTail + " (monthly cap)",
          "Notes" + budgetTurkishTail + " (monthly cap)"}},
        {"budget of no app", VornAIClientError::appBudgetExceeded(std::nullopt, std::nullopt),
         {"AI: app budget exceeded", "This app" + budgetEnglishTail, "Bu uygulama" + budgetTurkishTail}},
        {"budget of a blank app", VornAIClientError::appBudgetExceeded("   ", "  "),
         {"AI: app budget exceeded", "This app" + budgetEnglishTail, "Bu uygulama" + budgetTurkishTail}},
        {"budget of an app named like a placeholder", VornAIClientError::appBudgetExceeded("{host}", "{detail}"),
         {"AI: app budget exceeded", "{host}" + budgetEnglishTail + " ({detail})",
          "{host}" + budgetTurkishTail + " ({detail})"}},
        {"credits", VornAIClientError::insufficientCredits("need 3"),
         {"AI: insufficient credits", creditsEnglish + " (need 3)", creditsTurkish + " (need 3)"}},
        {"credits without detail", VornAIClientError::insufficientCredits(std::nullopt),
         {"AI: insufficient credits", creditsEnglish, creditsTurkish}},
        {"http", VornAIClientError::httpError(503, "busy {message}"),
         {"AI: HTTP error 503", "HTTP 503: busy {message}", "HTTP 503: busy {message}"}},
        {"endpoint", VornAIClientError::invalidEndpoint(),
         {"AI: invalid endpoint", "Invalid AI endpoint URL.", "Geçersiz AI uç noktası adresi."}},
        {"key", VornAIClientError::missingAPIKey(),
         {"AI: missing API key", "API key or ZarquelOn credit token is required for this provider.",
          "Bu sağlayıcı için API anahtarı veya ZarquelOn kredi jetonu gereklidir."}},
        {"empty", VornAIClientError::emptyResponse(),
         {"AI: empty response", "Provider returned an empty response.", "Sağlayıcı boş yanıt döndürdü."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
        EXPECT_EQ(c.error.localizedDescription(VornLanguage::en), c.expected.en);
        EXPECT_EQ(c.error.localizedDescription(VornLanguage::tr), c.expected.tr);
    }
}
