/*
 * Checks how whole server replies become values the client can use: error bodies into
 * VornAIClientError, billing figures into a BillingBalance, and one-shot answers into text. Error
 * replies are followed from parseHTTPError, which picks the kind and bounds the server's text, to
 * localizedDescription, which builds the sentence for the user. Several tests are tables whose
 * rows fix which field wins when a reply holds more than one or has the wrong type.
 */
#include "vornkit/ai/VornAIReplies.h"

#include <gtest/gtest.h>

#include "vornkit/json/VornJson.h"

using VornAIReplies::parseHTTPError;

TEST(VornAIRepliesTest, MapsErrorReplies)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        VornAIClientError expected;
    };
    const std::string page = "  <html>" + std::string(400, 'p') + "</html>\n";
    // Status 402 splits in two: a body naming app_budget_exceeded, in either letter case and even
    // outside JSON, is a budget error, and other 402 replies mean insufficient credits. Elsewhere
    // the message comes first, even when blank, then texts such as the type, and finally the raw
    // body. The page row shows trimming before cutting: the two leading blanks go, then 300
    // characters stay, "<html>" plus 294 of the 400 p's.
    const Case cases[] = {
        {"budget code in capitals", 402,
         R"({"error":{"code":"APP_BUDGET_EXCEEDED","message":"limit hit","app":"VornKelo"}})",
         VornAIClientError::appBudgetExceeded("VornKelo", "limit hit")},
        {"budget named in plain text", 402, "sorry: app_budget_exceeded for you",
         VornAIClientError::appBudgetExceeded(std::nullopt, std::nullopt)},
        {"other 402", 402, R"({"error":"no_funds","message":"top up"})", VornAIClientError::insufficientCredits("top up")},
        {"type as message", 500, R"({"error":{"type":"server_error"}})", VornAIClientError::httpError(500, "server_error")},
        {"html page cut to 300", 404, page, VornAIClientError::httpError(404, page.substr(2, 300))},
        {"empty body", 503, "", VornAIClientError::httpError(503, "")},
        {"numeric code ignored", 400, R"({"code":42})", VornAIClientError::httpError(400, R"({"code":42})")},
        {"blank message wins over code", 400, R"({"message":"  ","code":"c"})", VornAIClientError::httpError(400, "  ")},
        {"401 message", 401, R"({"error":{"message":"bad key"}})", VornAIClientError::httpError(401, "bad key")},
        {"429 message", 429, R"({"error":{"message":"slow down"}})", VornAIClientError::httpError(429, "slow down")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the row name traced, a failure says which case broke, and EXPECT lets the remaining
        // rows run.
        EXPECT_EQ(parseHTTPError(c.status, c.body), c.expected);
    }
}

TEST(VornAIRepliesTest, ServerTextsAreBoundedInBytesAndLoseTheirControls)
{
    // One letter with a million combining marks is a single visible character but 2,000,001 bytes,
    // so a limit on characters alone would let all of it through.
    std::string marks;
    for (int i = 0; i < 1000000; ++i) {
        marks += "\xCC\x81"; // U+0301, all on one character
    }
    const std::string huge(5 * 1024 * 1024, 'd');
    // The dumped text brings its own quotes and escapes, so it can be spliced straight into the
    // raw JSON pieces below.
    const auto jsonString = [](const std::string& text) { return nlohmann::json(text).dump(); };
    const auto message = parseHTTPError(400, R"({"error":{"message":)" + jsonString("a" + marks) + "}}");
    const auto budget = parseHTTPError(402, R"({"error":"app_budget_exceeded","message":)" + jsonString(huge) +
                                                R"(,"app":)" + jsonString(huge) + "}");
    const auto credits = parseHTTPError(402, R"({"message":)" + jsonString(huge) + "}");
    const auto page = parseHTTPError(502, "<html>\x1b[31mred\r\nnext\tline\xC2\x85</html>");

    const std::size_t cap = VornAIClientError::maximumMessageBytes;
    EXPECT_LE(message.message().size(), cap);
    // The long text is cut, not discarded: the letter and its first mark survive, and the cut does
    // not split that pair.
    EXPECT_EQ(message.message().rfind("a\xCC\x81", 0), 0U);
    // Stops the test on the wrong kind, because the next lines dereference optionals that might
    // then be empty.
    ASSERT_EQ(budget.kind(), VornAIClientError::Kind::appBudgetExceeded);
    // Each 'd' is one byte, so the size in bytes equals the character limit.
    EXPECT_EQ(budget.detail()->size(), VornAIClientError::maximumMessageCharacters);
    EXPECT_EQ(budget.app()->size(), VornAIClientError::maximumMessageCharacters);
    EXPECT_EQ(credits.detail()->size(), VornAIClientError::maximumMessageCharacters);
    // The sentence can hold both the app name and the detail, hence twice the cap.
    EXPECT_LE(budget.localizedDescription(VornLanguage::en).size(), 2 * cap);
    // Each control character becomes one space: ESC leaves "[31m" behind, CR and LF give two
    // spaces, and the two-byte U+0085 gives one.
    EXPECT_EQ(page.message(), "<html> [31mred  next line </html>");
}

TEST(VornAIRepliesTest, ErrorTextsAddTrimmedDetailsAndNames)
{
    const auto named = VornAIClientError::appBudgetExceeded(" VornKelo ", "limit hit");
    const std::string en = named.localizedDescription(VornLanguage::en);
    EXPECT_EQ(en.rfind("VornKelo reached its ZarquelOn credit spending limit.", 0), 0U) << en;
    EXPECT_TRUE(en.ends_with(" (limit hit)")) << en;
    // A blank app name counts as absent, so the generic subject replaces it.
    EXPECT_EQ(VornAIClientError::appBudgetExceeded("  ", std::nullopt).localizedDescription(VornLanguage::en).rfind(
                  "This app reached its ZarquelOn credit spending limit.", 0),
              0U);
    // A blank detail must not leave empty brackets at the end.
    EXPECT_EQ(VornAIClientError::insufficientCredits("  ").localizedDescription(VornLanguage::en).find('('),
              std::string::npos);
    EXPECT_EQ(VornAIClientError::httpError(503, "").localizedDescription(VornLanguage::tr), "HTTP 503: ");
    EXPECT_EQ(VornAIClientError::missingAPIKey().localizedDescription(VornLanguage::tr),
              "Bu sağlayıcı için API anahtarı veya ZarquelOn kredi jetonu gereklidir.");
}

TEST(VornAIRepliesTest, BillingFiguresComeFromTheBodyThenTheHeaders)
{
    VornHttpHeaders headers;
    headers.add("x-zarquel-available-usd", "9.5");
    headers.add("X-Zarquel-Credits-Available", "77");
    const auto micros = VornJson::parse(R"({"zarquelon_billing":{"available_micros":2500000}})");
    // Micros are millionths: 2500000 / 1000000 = 2.5.
    EXPECT_EQ(VornAIReplies::extractBillingBalance(nullptr, &micros).availableUSD, 2.5);

    const auto text = VornJson::parse(R"({"zarquelon_billing":{"available_usd":" 3.10 ","credits_available":"many"}})");
    // Each figure is chosen separately. The body's " 3.10 " is trimmed and beats the header's 9.5,
    // while "many" is no number, so credits fall back to the header's 77.
    const auto balance = VornAIReplies::extractBillingBalance(&headers, &text);
    EXPECT_EQ(balance.availableUSD, 3.1);
    EXPECT_EQ(balance.creditsAvailable, 77.0);

    VornHttpHeaders odd;
    odd.add("X-Zarquel-Available-Usd", "inf");
    odd.add("X-Zarquel-Credits-Available", "nan");
    // "inf" and "nan" are spellings that common number parsers accept, yet neither may become a
    // balance.
    EXPECT_EQ(VornAIReplies::extractBillingBalance(&odd, nullptr), VornAIReplies::BillingBalance{});
}

TEST(VornAIRepliesTest, OneShotTextShapes)
{
    struct Case {
        const char* name;
        const char* body;
        // nullopt means no usable text field was found, whereas "" means the reply had one that
        // was blank.
        std::optional<std::string> expected;
    };
    // Shapes are tried from choices to message to response, and one that is mistyped or holds no
    // text passes the turn on. Text parts are joined with a newline and lose their outer blanks. A
    // choice with only "text" yields nothing here, although the stream decoder accepts that shape.
    const Case cases[] = {
        {"blank content", R"({"choices":[{"message":{"content":"   "}}]})", ""},
        {"parts joined", R"({"choices":[{"message":{"content":[{"text":" a"},{"type":"x"},{"text":"b "}]}}]})", "a\nb"},
        {"choice text only", R"({"choices":[{"text":"t"}]})", std::nullopt},
        {"ollama message", R"({"message":{"content":" hi \n"}})", "hi"},
        {"generate response", R"({"response":"  r  "})", "r"},
        {"empty parts fall through", R"({"choices":[{"message":{"content":[{"x":1}]}}],"response":"r"})", "r"},
        {"wrong type counts as absent", R"({"choices":"x","message":{"content":5},"response":"r"})", "r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VornAIReplies::extractNonStreamingContent(VornJson::parse(c.body)), c.expected);
    }
}
