/*
 * Checks how a feedback form is validated, turned into a multipart POST and answered, by running
 * the real submit call against a local HTTP server. The server's handler stores the latest request
 * and lets a replaceable reply function build the answer, so a test sets the reply, submits a form
 * and reads back what arrived. The handler runs on the server's own thread, which is why the
 * stored request and the request count share a mutex. One test uses a client that records the
 * request, to look at the raw body.
 */
#include "vornkit/feedback/VornFeedbackService.h"

#include <chrono>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/net/http/FakeHttpServer.h"
#include "vornkit/net/http/VornCurlHttpClient.h"

using namespace std::chrono_literals;

namespace {

// A feedback service on 127.0.0.1 that keeps what it received and answers as `reply` says.
class VornFeedbackSubmitTest : public VornTempHomeTest {
protected:
    // The route is in place before the server starts. The handler holds the lock just while it
    // stores the request and calls reply after letting go, so a slow reply does not keep the test
    // thread from the stored data.
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        fake.server().Post("/api/v1/feedback", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                ++requests;
                received = req;
            }
            reply(res);
        });
        fake.start();
    }

    // A form that passes validation, so each test changes just what it is about. The padding
    // around the email, name, subject and message is there to show that submit trims them.
    VornFeedbackSubmission form() const
    {
        VornFeedbackSubmission s;
        s.appName = "VornKelo";
        s.version = {"1.2.0", "120"};
        s.kind = VornFeedbackKind::bug;
        s.email = "  ada@example.org \n";
        s.senderName = " Ada ";
        s.subject = " Crash on lock ";
        s.message = "  The window froze after locking.  ";
        s.language = VornLanguage::en;
        s.baseURL = fake.url("/");
        return s;
    }

    // Takes no lock itself, so the caller holds the mutex. A missing part gives a placeholder
    // text, which keeps it apart from a part that arrived empty.
    std::string field(const std::string& name)
    {
        return received.has_file(name) ? received.get_file_value(name).content : "<none>";
    }

    std::function<void(httplib::Response&)> reply = [](httplib::Response& res) {
        res.status = 201;
        res.set_content(R"({"reference_code":"FB-1","attachments_count":1,"message":"Received"})", "application/json");
    };
    std::mutex mutex;
    int requests = 0;
    httplib::Request received;
    FakeHttpServer fake;
    VornCurlHttpClient http;
    ScopedEnvironmentVariable noEnvironmentBase {"ZARQUELON_FEEDBACK_BASE_URL", nullptr};
};

// Turns the expected exception into a value whose kind and texts a test can check. If submit
// succeeds, the failure is recorded first and the returned error is a mere filler, so even a test
// that expects invalidEndpoint still fails.
VornFeedbackError submitError(const VornFeedbackSubmission& s, VornHttpClient& http,
                              std::chrono::milliseconds timeout = VornFeedbackService::requestTimeout)
{
    try {
        (void)VornFeedbackService::submit(s, http, nullptr, timeout);
    } catch (const VornFeedbackError& error) {
        return error;
    }
    ADD_FAILURE() << "submit succeeded";
    return VornFeedbackError::invalidEndpoint();
}

TEST_F(VornFeedbackSubmitTest, CreatedReplyGivesTheReceiptAndTheServerSeesTheWholeForm)
{
    VornFeedbackSubmission s = form();
    // The file name holds a line break and a quote, which could break the part's header line; it
    // has to arrive as shot.png. The data has an explicit length because it contains a NUL: the
    // literal has 10 bytes, and 11 takes in its closing NUL too.
    s.screenshots.push_back({VornUUID::random(), "shot\r\n\".png", "image/png", std::string("\x89PNG\0\r\n--x", 11)});
    const VornFeedbackReceipt receipt = VornFeedbackService::submit(s, http);
    EXPECT_EQ(receipt, (VornFeedbackReceipt {"FB-1", 1, "Received"}));

    std::lock_guard lock(mutex);
    ASSERT_EQ(requests, 1);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.get_header_value("Accept"), "application/json");
    EXPECT_EQ(received.get_header_value("User-Agent"), "ZarquelOn/VornKelo VornKit");
    const std::string type = received.get_header_value("Content-Type");
    EXPECT_EQ(type.rfind("multipart/form-data; boundary=VornFeedback-", 0), 0U);
    const std::string boundary = type.substr(type.find('=') + 1);
    EXPECT_TRUE(VornUUID::parse(boundary.substr(std::string("VornFeedback-").size())));
    EXPECT_EQ(boundary, VornUUID::parse(boundary.substr(13))->string().insert(0, "VornFeedback-"));

    EXPECT_EQ(field("type"), "bug");
    EXPECT_EQ(field("program_slug"), "vornkelo");
    EXPECT_EQ(field("program_name"), "VornKelo");
    EXPECT_EQ(field("email"), "ada@example.org");
    EXPECT_EQ(field("sender_name"), "Ada");
    EXPECT_EQ(field("subject"), "Crash on lock");
    EXPECT_EQ(field("message"), "The window froze after locking.");
    EXPECT_EQ(field("app_version"), "1.2.0");
    EXPECT_EQ(field("os_info"), VornFeedbackService::currentOSDescription());
    EXPECT_EQ(field("locale"), "en");
    EXPECT_EQ(field("source"), "desktop_app");
    ASSERT_TRUE(received.has_file("screenshots[]"));
    const auto shot = received.get_file_value("screenshots[]");
    EXPECT_EQ(shot.filename, "shot.png");
    EXPECT_EQ(shot.content_type, "image/png");
    EXPECT_EQ(shot.content, s.screenshots[0].data);
}

TEST_F(VornFeedbackSubmitTest, ShortSubjectBecomesAppAndKindAndEmptyFieldsAreLeftOut)
{
    VornFeedbackSubmission s = form();
    s.kind = VornFeedbackKind::newApp;
    // Two characters remain after trimming, too few for a subject, so the app name and the kind's
    // Turkish title take its place. The sender name of one space trims to nothing and its part is
    // left out.
    s.subject = " ab ";
    s.senderName = " ";
    s.version.shortVersion = "";
    s.language = VornLanguage::tr;
    // A 201 without a body is still a success: the receipt then gets a fixed code, zero
    // attachments and a thank-you in the form's language.
    reply = [](httplib::Response& res) { res.status = 201; };
    const VornFeedbackReceipt receipt = VornFeedbackService::submit(s, http);
    EXPECT_EQ(receipt, (VornFeedbackReceipt {"VORN-FB-OK", 0, "Teşekkürler! Geri bildiriminiz bize ulaştı."}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(field("subject"), "VornKelo — Yeni Program Fikri");
    EXPECT_EQ(field("program_slug"), "new_app");
    EXPECT_EQ(field("locale"), "tr");
    EXPECT_FALSE(received.has_file("sender_name"));
    EXPECT_FALSE(received.has_file("app_version"));
}

TEST_F(VornFeedbackSubmitTest, RejectionsCarryTheServersMessageOrTheStatus)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* type;
        std::string expected;
    };
    // A message in the JSON body is passed on as it is; an empty one, or a body that is not JSON,
    // gives the status instead, as in HTTP 422.
    const Case cases[] {
        {"400 with message", 400, R"({"message":"Too many reports from this address"})", "application/json",
         "Too many reports from this address"},
        {"422 with empty message", 422, R"({"message":""})", "application/json", "HTTP 422"},
        {"500 with HTML", 500, "<html><body>Internal error</body></html>", "text/html", "HTTP 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply = [&c](httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, c.type);
        };
        const VornFeedbackError error = submitError(form(), http);
        EXPECT_EQ(error.kind(), VornFeedbackError::Kind::serverRejected);
        EXPECT_EQ(error.detail(), c.expected);
        EXPECT_EQ(error.description(), c.expected);
    }
}

TEST_F(VornFeedbackSubmitTest, SlowServerPastTheTimeoutIsANetworkFailure)
{
    reply = [this](httplib::Response& res) {
        fake.waitUnlessStopping(3s);
        res.status = 201;
    };
    const auto started = std::chrono::steady_clock::now();
    const VornFeedbackError error = submitError(form(), http, 300ms);
    // The server waits 3 s and the client 300 ms. Ending under 2.5 s shows that the client gave up
    // by itself and did not wait for the reply.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
    EXPECT_EQ(error.kind(), VornFeedbackError::Kind::networkFailure);
    EXPECT_EQ(error.localizedDescription(VornLanguage::en).rfind("Could not reach zarquelon.com (", 0), 0U);
}

TEST_F(VornFeedbackSubmitTest, OversizedReplyIsNotReadWhole)
{
    reply = [](httplib::Response& res) {
        res.status = 201;
        // One byte over the limit is enough. The 201 does not help: the reply counts as a network
        // failure and no receipt is made.
        res.set_content(std::string(VornFeedbackService::maximumReplyBytes + 1, ' '), "application/json");
    };
    EXPECT_EQ(submitError(form(), http).kind(), VornFeedbackError::Kind::networkFailure);
}

TEST_F(VornFeedbackSubmitTest, ValidationFailsInOrderBeforeAnythingIsSent)
{
    const std::string exactly(VornFeedbackService::maxScreenshotBytes, 'x');
    const VornFeedbackScreenshot fits {VornUUID::random(), "a.png", "image/png", exactly};
    const VornFeedbackScreenshot tooBig {VornUUID::random(), "b.png", "image/png", exactly + "x"};
    struct Case {
        const char* name;
        std::function<void(VornFeedbackSubmission&)> change;
        std::optional<VornFeedbackError::Kind> expected; // nothing: accepted
    };
    // Cases with two faults fix the order of the checks: the empty form reports the email before
    // the message, and six screenshots report the count before the oversized sixth. Lengths are
    // taken after trimming: the message of nine digits has 13 characters with its padding, enough
    // to pass, but counts as 9 and is refused.
    const std::vector<Case> cases {
        {"everything empty", [](auto& s) { s = VornFeedbackSubmission {}; s.baseURL = "https://fb.invalid"; },
         VornFeedbackError::Kind::invalidEmail},
        {"email of four characters", [](auto& s) { s.email = " a@b. "; }, VornFeedbackError::Kind::invalidEmail},
        {"email without @", [](auto& s) { s.email = "ada.example.org"; }, VornFeedbackError::Kind::invalidEmail},
        {"email without dot", [](auto& s) { s.email = "ada@example"; }, VornFeedbackError::Kind::invalidEmail},
        {"email of five characters", [](auto& s) { s.email = "a@b.c"; }, std::nullopt},
        {"message of nine characters", [](auto& s) { s.message = "  123456789 \n"; },
         VornFeedbackError::Kind::messageTooShort},
        {"message of ten characters", [](auto& s) { s.message = "ğ23456789ü"; }, std::nullopt},
        {"six screenshots, one too large",
         [&](auto& s) { s.screenshots = {fits, fits, fits, fits, fits, tooBig}; },
         VornFeedbackError::Kind::tooManyScreenshots},
        {"screenshot one byte too large", [&](auto& s) { s.screenshots = {fits, tooBig}; },
         VornFeedbackError::Kind::screenshotTooLarge},
        {"five screenshots of exactly the limit", [&](auto& s) { s.screenshots = {fits, fits, fits, fits, fits}; },
         std::nullopt},
        {"plain http to another host", [](auto& s) { s.baseURL = "http://fb.example"; },
         VornFeedbackError::Kind::invalidEndpoint},
        {"no scheme", [](auto& s) { s.baseURL = "fb example"; }, VornFeedbackError::Kind::invalidEndpoint},
    };
    // Grows with the accepted forms alone, so a refused form that still reached the server would
    // make the counts differ.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornFeedbackSubmission s = form();
        c.change(s);
        if (c.expected) {
            EXPECT_EQ(submitError(s, http).kind(), *c.expected);
        } else {
            EXPECT_NO_THROW((void)VornFeedbackService::submit(s, http));
            ++sent;
        }
        // Released at the end of each round; kept longer, it would block the handler of the next
        // submit.
        std::lock_guard lock(mutex);
        EXPECT_EQ(requests, sent);
    }
}

TEST_F(VornFeedbackSubmitTest, AppNameCannotAddHeaders)
{
    VornFeedbackSubmission s = form();
    s.appName = "Kelo\r\nX-Injected: 1";
    (void)VornFeedbackService::submit(s, http);
    std::lock_guard lock(mutex);
    EXPECT_FALSE(received.has_header("X-Injected"));
    // The line break is taken out of the header value, which joins the rest to the name and leaves
    // one header. The form field keeps the name unchanged, line break included, since in a
    // multipart body the boundary ends a part.
    EXPECT_EQ(received.get_header_value("User-Agent"), "ZarquelOn/KeloX-Injected: 1 VornKit");
    EXPECT_EQ(field("program_name"), s.appName);
}

// Keeps the request instead of sending it.
class RecordingClient final : public VornHttpClient {
public:
    VornHttpRequest request;
    VornHttpResponse send(const VornHttpRequest& r, const VornHttpCancellation*) override
    {
        request = r;
        return {201, {}, ""};
    }
    VornHttpResponse streamLines(const VornHttpRequest& r, const HeadHandler&, const LineHandler&,
                                 const VornHttpCancellation*) override
    {
        return send(r, nullptr);
    }
};

TEST_F(VornFeedbackSubmitTest, PartsFollowTheFixedFieldOrderWithinTheTimeout)
{
    RecordingClient client;
    (void)VornFeedbackService::submit(form(), client);
    const std::string& body = client.request.body;
    // Each search starts at the previous hit, so a part that comes too early in the body is not
    // found and the test fails.
    std::size_t at = 0;
    for (const char* name : {"type", "program_slug", "program_name", "email", "sender_name", "subject", "message",
                             "app_version", "os_info", "locale", "source"}) {
        SCOPED_TRACE(name);
        const std::size_t found = body.find("name=\"" + std::string(name) + "\"\r\n", at);
        ASSERT_NE(found, std::string::npos);
        at = found;
    }
    EXPECT_EQ(client.request.totalTimeout, VornFeedbackService::requestTimeout);
    EXPECT_LE(client.request.maximumBodyBytes, VornFeedbackService::maximumReplyBytes);
    EXPECT_FALSE(client.request.followRedirects);
    EXPECT_EQ(body.substr(body.size() - 4), "--\r\n");
}

} // namespace
