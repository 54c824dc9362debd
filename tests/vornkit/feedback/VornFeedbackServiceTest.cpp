/*
 * Checks how feedback is addressed, packed and answered, without sending anything over the
 * network. The first part covers the base address, app slug, system description and web page
 * address, with a recording opener in place of a browser. The rest covers the multipart body as
 * exact bytes, the reading of server replies into receipts or rejections, and the error and kind
 * texts. Tests that depend on stored defaults or the environment use the fixture, while the others
 * work on their arguments alone.
 */
#include "vornkit/feedback/VornFeedbackService.h"

#include <sys/utsname.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/net/VornURL.h"
#include "vornkit/system/VornURLOpener.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Keeps each address it is handed and reports success, so no browser starts and a test can tell
// whether opening was attempted.
class RecordingOpener final : public VornURLOpener {
public:
    std::vector<std::string> opened;

protected:
    bool openChecked(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
};

class VornFeedbackServiceTest : public VornTempHomeTest {
protected:
    // Shields the tests from a value set in the developer's shell, which would outrank the stored
    // default and the built-in address.
    ScopedEnvironmentVariable noEnvironmentBase {"ZARQUELON_FEEDBACK_BASE_URL", nullptr};
};

TEST_F(VornFeedbackServiceTest, BaseURLTakesTheFirstUsableCandidateTrimmedOfBlanksAndSlashes)
{
    EXPECT_EQ(VornFeedbackService::resolvedBaseURL(std::string(" \n https://example.org/x// \t")), "https://example.org/x");
    EXPECT_EQ(VornFeedbackService::resolvedBaseURL(std::nullopt), VornFeedbackService::defaultBaseURL);

    VornUserDefaults::standard().setString(VornFeedbackService::baseURLDefaultsKey, "https://defaults.example/");
    // The order is argument, environment, stored default, built-in address. A candidate with
    // nothing but blanks counts as missing, so here the stored default answers.
    EXPECT_EQ(VornFeedbackService::resolvedBaseURL(std::string("  ")), "https://defaults.example");
    {
        ScopedEnvironmentVariable blank("ZARQUELON_FEEDBACK_BASE_URL", " \n");
        EXPECT_EQ(VornFeedbackService::resolvedBaseURL(std::nullopt), "https://defaults.example");
    }
    // Set only after the blank one has left its scope; from here on the environment outranks the
    // default stored above, and an argument outranks both.
    ScopedEnvironmentVariable set("ZARQUELON_FEEDBACK_BASE_URL", "https://env.example/");
    EXPECT_EQ(VornFeedbackService::resolvedBaseURL(std::string("")), "https://env.example");
    EXPECT_EQ(VornFeedbackService::resolvedBaseURL(std::string("https://arg.example")), "https://arg.example");
}

TEST_F(VornFeedbackServiceTest, AppSlugKeepsLettersMarksAndDigitsOfAnyScript)
{
    // Spaces, hyphens and dots are dropped and letters lowered, not replaced by a separator.
    EXPECT_EQ(VornFeedbackService::normalizedAppSlug("Password Vault-2.0"), "passwordvault20");
    EXPECT_EQ(VornFeedbackService::normalizedAppSlug(" -- ! . "), "");
    // Not limited to ASCII: the Turkish capital is lowered and the Arabic-Indic digit stays as it
    // is.
    EXPECT_EQ(VornFeedbackService::normalizedAppSlug("Şifre Kasası ٣"), "şifrekasası٣");
    EXPECT_EQ(VornFeedbackService::normalizedAppSlug("e\xCC\x81t\xC3\xA9"), "e\xCC\x81t\xC3\xA9"); // a combining mark stays
}

TEST_F(VornFeedbackServiceTest, OSDescriptionNamesLinuxTheKernelReleaseAndTheMachine)
{
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    // The expected text is built from uname() at run time, since release and machine differ
    // between computers.
    EXPECT_EQ(VornFeedbackService::currentOSDescription(),
              "Linux " + std::string(names.release) + " (" + std::string(names.machine) + ")");
}

TEST_F(VornFeedbackServiceTest, WebPageAddressCarriesItsQueryInOrder)
{
    const VornAppVersion version {"1.4.2", "142"};
    const auto english = VornFeedbackService::webFeedbackURL("VornKelo", version, VornFeedbackKind::newApp,
                                                             VornLanguage::en, std::string("https://fb.example/"));
    ASSERT_TRUE(english);
    const auto parsed = VornURL::parse(*english);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->host, "fb.example");
    // The base ended in a slash, and the path must not start with two.
    EXPECT_EQ(parsed->path, "/en/feedback");
    // A query the base carried is replaced by the page's own.
    const auto queried = VornFeedbackService::webFeedbackURL("VornKelo", version, VornFeedbackKind::bug, VornLanguage::en,
                                                             std::string("https://fb.example/?old=1"));
    ASSERT_TRUE(queried);
    EXPECT_FALSE(VornURL::parse(*queried)->hasQueryItem("old"));
    // Five is the page's own set of items, so "old" was dropped and not kept as a sixth.
    EXPECT_EQ(VornURL::parse(*queried)->queryItems.size(), 5U);
    std::vector<std::string> names;
    for (const auto& item : parsed->queryItems) {
        names.push_back(item.name);
    }
    EXPECT_EQ(names, (std::vector<std::string> {"type", "source", "os", "app", "version"}));
    EXPECT_EQ(parsed->firstQueryValue("type"), "new_app");
    EXPECT_EQ(parsed->firstQueryValue("os"), VornFeedbackService::currentOSDescription());
    // Looks at the raw address, because parsing has already decoded the space and would hide how
    // it was written.
    EXPECT_NE(english->find("os=Linux%20"), std::string::npos);
    EXPECT_EQ(parsed->firstQueryValue("app"), "vornkelo");
    // Only the version is sent; the build number 142 is not part of it.
    EXPECT_EQ(parsed->firstQueryValue("version"), "1.4.2");

    // "!!" leaves an empty slug and the version is empty too, so both items are left out instead
    // of being sent without a value.
    const auto turkish = VornFeedbackService::webFeedbackURL("!!", {"", "1"}, VornFeedbackKind::bug, VornLanguage::tr,
                                                             std::string("https://fb.example"));
    ASSERT_TRUE(turkish);
    // Turkish has a page name of its own, while the other languages tried here share "feedback"
    // behind their language code.
    EXPECT_EQ(VornURL::parse(*turkish)->path, "/tr/geri-bildirim");
    EXPECT_FALSE(VornURL::parse(*turkish)->hasQueryItem("app"));
    EXPECT_FALSE(VornURL::parse(*turkish)->hasQueryItem("version"));

    const auto brazil = VornFeedbackService::webFeedbackURL("A & B=C", version, VornFeedbackKind::bug,
                                                            VornLanguage::ptBR, std::string("https://fb.example"));
    ASSERT_TRUE(brazil);
    EXPECT_EQ(VornURL::parse(*brazil)->path, "/pt-BR/feedback");
}

TEST_F(VornFeedbackServiceTest, WebPageIsRefusedForAnInsecureOrMalformedBase)
{
    const VornAppVersion version {"1.0.0", "1"};
    RecordingOpener opener;
    for (const char* base : {"http://fb.example", "ftp://fb.example", "not a url", "javascript:alert(1)"}) {
        SCOPED_TRACE(base);
        EXPECT_FALSE(VornFeedbackService::webFeedbackURL("App", version, VornFeedbackKind::bug, VornLanguage::en,
                                                         std::string(base)));
        // With a refused base this call does nothing: no exception and no call to the opener, as
        // the empty list below shows.
        VornFeedbackService::openInBrowser("App", version, VornFeedbackKind::bug, VornLanguage::en, std::string(base),
                                           opener);
    }
    EXPECT_TRUE(opener.opened.empty());
    // Plain http is accepted for the loopback address, although the same scheme was refused for a
    // remote host above.
    EXPECT_TRUE(VornFeedbackService::webFeedbackURL("App", version, VornFeedbackKind::bug, VornLanguage::en,
                                                    std::string("http://127.0.0.1:8080")));
    VornFeedbackService::openInBrowser("App", version, VornFeedbackKind::general, VornLanguage::de, std::nullopt, opener);
    ASSERT_EQ(opener.opened.size(), 1U);
    // rfind with position 0 tests for a prefix. The check stops at "os=" because the value after
    // it depends on the machine.
    EXPECT_EQ(opener.opened[0].rfind("https://zarquelon.com/de/feedback?type=general&source=desktop_app&os=", 0), 0U);
}

TEST_F(VornFeedbackServiceTest, CurrentAppNameTakesTheFirstNonBlankName)
{
    EXPECT_EQ(VornFeedbackService::resolvedCurrentAppName(std::string(" Shown "), std::string("Bundle"), "fb"), "Shown");
    // A name made only of blanks is passed over, and the next one is trimmed before use.
    EXPECT_EQ(VornFeedbackService::resolvedCurrentAppName(std::string(" \n"), std::string(" Bundle"), "fb"), "Bundle");
    EXPECT_EQ(VornFeedbackService::resolvedCurrentAppName(std::nullopt, std::nullopt, " fb "),
              std::string(program_invocation_short_name));
}

TEST(VornFeedbackMultipartTest, BodyLeavesOutEmptyFieldsAndEndsWithTheClosingLine)
{
    const std::string body = VornFeedbackService::buildMultipartBody("B", Fields {{"a", "1"}, {"b", ""}, {"c", "x\r\ny"}}, {});
    // The empty field "b" leaves no part at all, while the line break inside the value of "c" is
    // kept. Only the last delimiter carries the extra "--".
    EXPECT_EQ(body, "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                    "--B\r\nContent-Disposition: form-data; name=\"c\"\r\n\r\nx\r\ny\r\n"
                    "--B--\r\n");
}

TEST(VornFeedbackMultipartTest, ScreenshotHeadersNeverCarryLineBreaks)
{
    // The length 7 is given because the data ends in a zero byte, at which a plain C string would
    // stop after 6.
    const VornFeedbackScreenshot shot {VornUUID(), "a\"b\r\nContent-Type: text/html.png", "image/png\r\nX-Evil: 1",
                                       std::string("\x89PNG\r\n\0", 7)};
    const std::string body = VornFeedbackService::buildMultipartBody("B", {}, {shot});
    // Quotes and line breaks are removed from the file name and the type, so the words after them
    // stay on the same header line and cannot start a new one. The image bytes keep their own line
    // break and zero byte.
    EXPECT_EQ(body, "--B\r\nContent-Disposition: form-data; name=\"screenshots[]\"; "
                    "filename=\"abContent-Type: text/html.png\"\r\n"
                    "Content-Type: image/pngX-Evil: 1\r\n\r\n" +
                        std::string("\x89PNG\r\n\0", 7) + "\r\n--B--\r\n");
}

struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    // When set, the reply must give this receipt; when empty, it must be rejected with the text in
    // rejection.
    std::optional<VornFeedbackReceipt> receipt;
    std::string rejection;
};

TEST(VornFeedbackReplyTest, RepliesGiveReceiptsOrRejections)
{
    const std::string thanks = "Thank you! Your feedback has been received.";
    // Statuses 200 to 299 give a receipt, and each field that is missing or unusable falls back by
    // itself: 1.5 and 18446744073709551615 are no usable counts, so the 2 passed by the caller is
    // taken. An empty message is kept in a receipt, but in a rejection it is replaced by the
    // status, as in "HTTP 422". HTML is not shown either.
    const std::vector<ReplyCase> cases {
        {"created, empty body", 201, "", VornFeedbackReceipt {"VORN-FB-OK", 2, thanks}, ""},
        {"ok, full", 200, R"({"reference_code":"FB-9","attachments_count":1,"message":"Got it"})",
         VornFeedbackReceipt {"FB-9", 1, "Got it"}, ""},
        {"ok, empty message kept", 200, R"({"message":""})", VornFeedbackReceipt {"VORN-FB-OK", 2, ""}, ""},
        {"ok, wrong types", 200, R"({"reference_code":7,"attachments_count":1.5,"message":null})",
         VornFeedbackReceipt {"VORN-FB-OK", 2, thanks}, ""},
        {"ok, count too large", 299, R"({"attachments_count":18446744073709551615})",
         VornFeedbackReceipt {"VORN-FB-OK", 2, thanks}, ""},
        {"ok, array", 200, R"([{"message":"x"}])", VornFeedbackReceipt {"VORN-FB-OK", 2, thanks}, ""},
        {"bad request with message", 400, R"({"message":"Email is banned"})", std::nullopt, "Email is banned"},
        {"unprocessable with empty message", 422, R"({"message":""})", std::nullopt, "HTTP 422"},
        {"server error with HTML", 500, "<html><b>oops</b></html>", std::nullopt, "HTTP 500"},
        {"redirect", 302, "", std::nullopt, "HTTP 302"},
        {"message not a string", 400, R"({"message":["a"]})", std::nullopt, "HTTP 400"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.receipt) {
            EXPECT_EQ(VornFeedbackService::interpretReply(c.status, c.body, 2, VornLanguage::en), *c.receipt);
        } else {
            try {
                (void)VornFeedbackService::interpretReply(c.status, c.body, 2, VornLanguage::en);
                ADD_FAILURE() << "no rejection";
            } catch (const VornFeedbackError& error) {
                EXPECT_EQ(error.kind(), VornFeedbackError::Kind::serverRejected);
                EXPECT_EQ(error.description(), c.rejection);
                // Asking for Turkish changes nothing, since a rejection shows the server's words
                // or the status as they are.
                EXPECT_EQ(error.localizedDescription(VornLanguage::tr), c.rejection);
            }
        }
    }
    // The built-in thanks follows the language passed in, unlike a message sent by the server.
    EXPECT_EQ(VornFeedbackService::interpretReply(201, "", 0, VornLanguage::tr).message,
              "Teşekkürler! Geri bildiriminiz bize ulaştı.");
}

TEST(VornFeedbackErrorTest, DescriptionsNameTheLimitsAndTheBuiltInHost)
{
    EXPECT_EQ(VornFeedbackError::tooManyScreenshots(5).localizedDescription(VornLanguage::en),
              "You can attach up to 5 screenshots.");
    EXPECT_EQ(VornFeedbackError::screenshotTooLarge(5).localizedDescription(VornLanguage::tr),
              "Her ekran görüntüsü en fazla 5 MB olabilir.");
    EXPECT_EQ(VornFeedbackError::networkFailure("timed out").localizedDescription(VornLanguage::en),
              "Could not reach zarquelon.com (timed out). You can open the feedback page in your browser instead.");
    EXPECT_EQ(VornFeedbackError::networkFailure("x").localizedDescription(VornLanguage::tr),
              "zarquelon.com adresine ulaşılamadı (x). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz.");
    // The log text never carries the server's words.
    EXPECT_EQ(std::string(VornFeedbackError::serverRejected("secret reply").what()), "feedback: rejected by the server");
}

TEST(VornFeedbackKindTest, RawValuesRoundTripAndNothingElseParses)
{
    for (const VornFeedbackKind kind : allVornFeedbackKinds) {
        EXPECT_EQ(vornFeedbackKindFromRaw(rawValue(kind)), kind);
    }
    // The round trip would pass with any spelling, so this literal fixes the text used in the page
    // address.
    EXPECT_EQ(rawValue(VornFeedbackKind::newApp), "new_app");
    // Parsing is exact: neither the enumerator's name nor a different letter case is accepted.
    EXPECT_FALSE(vornFeedbackKindFromRaw("newApp"));
    EXPECT_FALSE(vornFeedbackKindFromRaw("Bug"));
    EXPECT_EQ(title(VornFeedbackKind::feature, VornLanguage::tr), "Özellik & İyileştirme");
}

} // namespace
