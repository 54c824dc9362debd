/*
 * Drives the AI client over the real curl transport against a local HTTP server and checks both
 * directions: the headers and JSON body that go out, and the text, errors and billing figures that
 * come back. The fixture installs one POST /chat handler that records the request in `seen` and
 * then calls `reply`, which a test replaces to shape the answer. A test that sends something
 * starts the server first. The credits account is a fake that counts token reads and stores the
 * balances applied to it, so a test can also prove that nothing was read or reported.
 */
#include "vornkit/ai/VornAIClient.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeCreditsAccess.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/net/http/FakeHttpServer.h"
#include "vornkit/net/http/VornCurlHttpClient.h"
#include "vornkit/net/http/VornHttpError.h"

using namespace std::chrono_literals;

namespace {

// Body and headers are those of the latest request, while the counter runs over the whole test; a
// count of zero proves that a call failed before sending.
struct Seen {
    std::string body;
    httplib::Headers headers;
    int requests = 0;
};

class VornAIClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler looks up `reply` through the fixture at request time, so a test may replace
        // it after the server has started, between two calls.
        fake.server().Post("/chat", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The lock covers only the recording. The reply is made after it is released, so a
                // slow or blocking reply does not keep the recorded request locked.
                std::lock_guard lock(mutex);
                seen.body = req.body;
                seen.headers = req.headers;
                ++seen.requests;
            }
            reply(req, res);
        });
    }

    VornAIConfig config(VornAIProvider provider) const { return VornAIConfig::make(provider, fake.url("/chat"), "m1"); }

    std::string header(const std::string& name)
    {
        const auto found = seen.headers.find(name);
        return found == seen.headers.end() ? "<none>" : found->second;
    }

    // Replies with `chunks` as the streamed body, each chunk written and flushed on its own.
    static void streamChunks(httplib::Response& res, std::vector<std::string> chunks, const char* type = "text/event-stream")
    {
        // The chunks are captured by value because httplib calls the provider after this function
        // has returned.
        res.set_chunked_content_provider(type, [chunks](std::size_t, httplib::DataSink& sink) {
            for (const auto& chunk : chunks) {
                sink.write(chunk.data(), chunk.size());
            }
            // All chunks go out in the first call of the provider; done() then ends the chunked
            // body, without which the client would go on waiting for more.
            sink.done();
            return true;
        });
    }

    // Runs a streaming call to its end and returns the pieces in order of arrival. The callback
    // returns true each time, which asks the client to go on; errors thrown by the client pass
    // through to the test.
    std::vector<std::string> stream(const VornAIClient& client, const VornAIConfig& cfg,
                                     const std::optional<VornSecureBuffer>& key = VornSecureBuffer(std::string_view("k")))
    {
        std::vector<std::string> pieces;
        client.completeStreaming("sys", "user", cfg, key, [&](const std::string& piece) {
            pieces.push_back(piece);
            return true;
        });
        return pieces;
    }

    // The default answer has blanks around its content on purpose: the client is expected to
    // return "ok" for " ok ".
    std::function<void(const httplib::Request&, httplib::Response&)> reply = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"choices":[{"message":{"content":" ok "}}]})", "application/json");
    };
    std::mutex mutex;
    Seen seen;
    // Declared after `reply`, the mutex and `seen`, so it is destroyed before them, while the
    // handler that uses them can still be running.
    FakeHttpServer fake;
    VornCurlHttpClient http;
    FakeCreditsAccess account;
};

// Runs the action and returns the kind of the VornAIClientError it throws. Other exception types
// are not caught here and fail the test through gtest.
VornAIClientError::Kind aiFailure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VornAIClientError& error) {
        return error.kind();
    }
    // The value returned below only satisfies the signature. The failure recorded here makes the
    // test fail even where emptyResponse is the expected kind.
    ADD_FAILURE() << "no VornAIClientError";
    return VornAIClientError::Kind::emptyResponse;
}

} // namespace

// A key is handed over but must not appear in the request, since this provider takes none. The
// empty system prompt is still sent as a message of its own instead of being dropped.
TEST_F(VornAIClientTest, OllamaSendsNoKeyAndAskedForNoStream)
{
    fake.start();
    VornAIClient client(http, account);
    EXPECT_EQ(client.complete("", "hello", config(VornAIProvider::ollamaLocal), VornSecureBuffer(std::string_view("secret"))), "ok");
    EXPECT_EQ(header("Authorization"), "<none>");
    EXPECT_NE(header("Accept"), "text/event-stream");
    const auto body = VornJson::parse(seen.body);
    // For this provider the stream flag is written out as false; for OpenAI a one-shot request
    // leaves the key out altogether.
    EXPECT_EQ(body.at("stream"), false);
    EXPECT_EQ(body.at("model"), "m1");
    EXPECT_EQ(body.at("messages"), nlohmann::json::parse(
                                       R"([{"role":"system","content":""},{"role":"user","content":"hello"}])"));
}

// Uses one client for both ways of calling, so the second half also shows that streaming is a
// property of the single call: the Accept header and the stream flag appear only there.
TEST_F(VornAIClientTest, OpenAISendsTheTrimmedKeyAndStreamsOnlyWhenAsked)
{
    fake.start();
    VornAIClient client(http, account);
    (void)client.complete("s", "u", config(VornAIProvider::openAI), VornSecureBuffer(std::string_view("  sk-1 \n")));
    EXPECT_EQ(header("Authorization"), "Bearer sk-1");
    EXPECT_NE(header("Accept"), "text/event-stream");
    EXPECT_FALSE(VornJson::parse(seen.body).contains("stream"));

    // The stream holds nothing but the end marker. No piece is delivered, and the call still
    // returns without an error, unlike a one-shot reply without text.
    reply = [](const httplib::Request&, httplib::Response& res) { streamChunks(res, {"data: [DONE]\n"}); };
    (void)stream(client, config(VornAIProvider::openAI));
    EXPECT_EQ(header("Accept"), "text/event-stream");
    EXPECT_EQ(VornJson::parse(seen.body).at("stream"), true);
}

// Inspects the requests without sending them, so the server is not started. The idle limit is 90
// seconds for a one-shot reply and 180 for a stream, and the total limit stays at zero so that a
// long reply that keeps sending data is not cut off.
TEST_F(VornAIClientTest, TimeOutsAreIdleLimitsNotCapsOnTheWholeReply)
{
    VornAIClient client(http, account);
    const auto oneShot = client.buildRequest("s", "u", config(VornAIProvider::openAI), VornSecureBuffer(std::string_view("k")), false);
    const auto streaming = client.buildRequest("s", "u", config(VornAIProvider::openAI), VornSecureBuffer(std::string_view("k")), true);
    EXPECT_EQ(oneShot.idleTimeout, 90s);
    EXPECT_EQ(streaming.idleTimeout, 180s);
    EXPECT_EQ(oneShot.totalTimeout, 0ms);
    EXPECT_EQ(streaming.totalTimeout, 0ms);
    EXPECT_EQ(streaming.connectTimeout, 15s);
}

TEST_F(VornAIClientTest, KeyRulesAreCheckedBeforeAnythingIsSent)
{
    fake.start();
    VornAIClient client(http, account);
    // No key is given here either, so getting invalidEndpoint and not missingAPIKey shows that the
    // endpoint is checked first.
    EXPECT_EQ(aiFailure([&] { (void)client.complete("s", "u", VornAIConfig::make(VornAIProvider::openAI, "", "m"), std::nullopt); }),
              VornAIClientError::Kind::invalidEndpoint);
    // A key of blanks only is empty after trimming and counts as no key.
    EXPECT_EQ(aiFailure([&] { (void)client.complete("s", "u", config(VornAIProvider::openAI), VornSecureBuffer(std::string_view("   "))); }),
              VornAIClientError::Kind::missingAPIKey);
    // The credits provider could fall back to the saved token, but this test saves none, so the
    // call ends in the same error as a missing key.
    EXPECT_EQ(aiFailure([&] { (void)client.complete("s", "u", config(VornAIProvider::zarquelOnCredits), std::nullopt); }),
              VornAIClientError::Kind::missingAPIKey);
    EXPECT_EQ(seen.requests, 0);
}

// The refusal arrives as VornHttpError, not as VornAIClientError, so callers that handle only the
// client's own error type do not catch it.
TEST_F(VornAIClientTest, AKeyIsNeverSentOverPlainHttpToAnotherHost)
{
    fake.start();
    VornAIClient client(http, account);
    // The .invalid domain is reserved, so this name belongs to no real host.
    const auto remote = VornAIConfig::make(VornAIProvider::openAI, "http://api.example.invalid/v1/chat/completions", "m");
    EXPECT_THROW((void)client.complete("s", "u", remote, VornSecureBuffer(std::string_view("sk-1"))), VornHttpError);
}

// Makes two calls with a token saved: the first gives no key and falls back to the token, the
// second gives a key, which wins.
TEST_F(VornAIClientTest, CreditsUseTheSavedTokenOnlyWithoutAKey)
{
    fake.start();
    account.token = "tok-9";
    VornAIClient client(http, account);
    (void)client.complete("s", "u", config(VornAIProvider::zarquelOnCredits), std::nullopt);
    EXPECT_EQ(header("Authorization"), "Bearer tok-9");
    EXPECT_EQ(header("X-Zarquel-App"), "VornKelo/1.0 Linux");
    EXPECT_EQ(account.tokenReads, 1);
    (void)client.complete("s", "u", config(VornAIProvider::zarquelOnCredits), VornSecureBuffer(std::string_view("own")));
    EXPECT_EQ(header("Authorization"), "Bearer own");
    // The count is still 1 from the first call: with a key at hand the saved token is not even
    // read.
    EXPECT_EQ(account.tokenReads, 1);
}

// Looks at the built request instead of the received one, which also shows the credential mark
// that is not visible on the wire. The key and the saved token are both trimmed: "\t sk-1 " gives
// "Bearer sk-1" and " tok-9\n" gives "Bearer tok-9".
TEST_F(VornAIClientTest, TheAuthorizationHeaderIsBuiltFromTheSecretItIsGiven)
{
    fake.start();
    account.token = " tok-9\n";
    VornAIClient client(http, account);
    const VornHttpRequest own = client.buildRequest("s", "u", config(VornAIProvider::openAI),
                                                    VornSecureBuffer(std::string_view("\t sk-1 ")), false);
    EXPECT_EQ(own.headers.value("Authorization"), "Bearer sk-1");
    EXPECT_TRUE(own.carriesCredential);
    EXPECT_EQ(account.tokenReads, 0);

    const VornHttpRequest saved =
        client.buildRequest("s", "u", config(VornAIProvider::zarquelOnCredits), std::nullopt, false);
    EXPECT_EQ(saved.headers.value("Authorization"), "Bearer tok-9");
    EXPECT_EQ(account.tokenReads, 1);
    // The client reads the token directly and does not first ask the account whether there is one.
    EXPECT_EQ(account.presenceReads, 0);

    account.token.reset();
    // The missing token is noticed while the request is being built, so buildRequest itself throws
    // and there is no request to send.
    EXPECT_EQ(aiFailure([&] {
                  (void)client.buildRequest("s", "u", config(VornAIProvider::zarquelOnCredits), std::nullopt, false);
              }),
              VornAIClientError::Kind::missingAPIKey);
}

TEST_F(VornAIClientTest, OneShotReplyShapesAndErrors)
{
    // Exactly one of text and error is set in a row: text for a reply that can be read, error for
    // one that must throw.
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<std::string> text;
        std::optional<VornAIClientError> error;
    };
    // Content parts are joined with a line break, so "a" and "b" give "a\nb". A choice that has
    // only a "text" field counts as empty in a one-shot reply. Status 402 splits on the error
    // code: app_budget_exceeded gives the budget error with the app's name, and the row without
    // that code gives insufficient credits. These rows run with the OpenAI provider, so the split
    // does not depend on the credits provider.
    const Case cases[] = {
        {"ollama message", 200, R"({"message":{"content":"hi"}})", "hi", std::nullopt},
        {"generate response", 200, R"({"response":" r "})", "r", std::nullopt},
        {"content parts", 200, R"({"choices":[{"message":{"content":[{"text":"a"},{"text":"b"}]}}]})", "a\nb", std::nullopt},
        {"empty body", 200, "", std::nullopt, VornAIClientError::emptyResponse()},
        {"choice text only", 200, R"({"choices":[{"text":"t"}]})", std::nullopt, VornAIClientError::emptyResponse()},
        {"401", 401, R"({"error":{"message":"bad key"}})", std::nullopt, VornAIClientError::httpError(401, "bad key")},
        {"429", 429, R"({"error":{"message":"slow down"}})", std::nullopt, VornAIClientError::httpError(429, "slow down")},
        {"402 budget", 402, R"({"error":{"code":"app_budget_exceeded","app":"VornKelo","message":"cap"}})", std::nullopt,
         VornAIClientError::appBudgetExceeded("VornKelo", "cap")},
        {"402 credits", 402, R"({"message":"top up"})", std::nullopt, VornAIClientError::insufficientCredits("top up")},
    };
    // The handler captures both by reference. The loop sets them before each call, and the call
    // returns only after its answer, so one server serves the whole table.
    int status = 200;
    std::string body;
    reply = [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    };
    fake.start();
    VornAIClient client(http, account);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.status;
        body = c.body;
        // Both mismatches are caught: a text where an error was expected is compared with an empty
        // optional and fails, and an error where a text was expected stops at the assertion,
        // before the empty optional would be dereferenced.
        try {
            const auto text = client.complete("s", "u", config(VornAIProvider::openAI), VornSecureBuffer(std::string_view("k")));
            EXPECT_EQ(std::optional<std::string>(text), c.text);
        } catch (const VornAIClientError& error) {
            ASSERT_TRUE(c.error.has_value()) << error.what();
            EXPECT_EQ(error, *c.error);
        }
    }
}

// The reply has a balance header but an empty body. The balance must reach the callback although
// the call itself then throws, because the figure is valid even when the text is missing.
TEST_F(VornAIClientTest, CreditsBalanceIsReportedBeforeAnEmptyReplyFails)
{
    reply = [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Zarquel-Available-Usd", "4.25");
        res.set_content("", "application/json");
    };
    fake.start();
    std::vector<std::pair<std::optional<double>, std::optional<double>>> reported;
    VornAIClient client(http, account, [&](std::optional<double> usd, std::optional<double> credits) {
        reported.emplace_back(usd, credits);
    });
    EXPECT_EQ(aiFailure([&] { (void)client.complete("s", "u", config(VornAIProvider::zarquelOnCredits), VornSecureBuffer(std::string_view("k"))); }),
              VornAIClientError::Kind::emptyResponse);
    ASSERT_EQ(reported.size(), 1U);
    // The dollar figure comes from the header; nothing gave a credits figure, so that one stays
    // empty instead of becoming zero.
    EXPECT_EQ(reported[0].first, 4.25);
    EXPECT_EQ(reported[0].second, std::nullopt);
    // With a callback installed, the balance goes there and not to the account as well.
    EXPECT_TRUE(account.applied.empty());
}

// This time the figure comes from the billing object in the body and is in credits, so the dollar
// value is the empty one. The client is made without a callback, which sends the pair to the
// account.
TEST_F(VornAIClientTest, WithoutACallbackTheBalanceGoesToTheCreditsStore)
{
    reply = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"response":"x","zarquelon_billing":{"credits_available":120}})", "application/json");
    };
    fake.start();
    VornAIClient client(http, account);
    EXPECT_EQ(client.complete("s", "u", config(VornAIProvider::zarquelOnCredits), VornSecureBuffer(std::string_view("k"))), "x");
    ASSERT_EQ(account.applied.size(), 1U);
    EXPECT_EQ(account.applied[0].first, std::nullopt);
    EXPECT_EQ(account.applied[0].second, 120.0);
}

// Sends each body once for every possible split into two chunks. Line breaks, field names and JSON
// text are therefore all cut somewhere, and the pieces must come out the same every time; this
// fails if the client takes a network chunk for a whole line.
TEST_F(VornAIClientTest, StreamsBothFramingsSplitAtEveryByteBoundary)
{
    struct Framing {
        VornAIProvider provider;
        std::string body;
        std::vector<std::string> pieces;
    };
    // The first body mixes CRLF and LF line ends and has an event line and a blank line, none of
    // which may produce a piece. In the second, one JSON object per line, the object with done set
    // to true still delivers " you", but the "x" after it must not appear.
    const Framing framings[] = {
        {VornAIProvider::openAI,
         "event: m\r\ndata: {\"choices\":[{\"delta\":{\"content\":\"Hel\"}}]}\r\n\r\ndata: "
         "{\"choices\":[{\"delta\":{\"content\":\"lo\"}}]}\ndata: [DONE]\n",
         {"Hel", "lo"}},
        {VornAIProvider::ollamaLocal,
         "{\"message\":{\"content\":\"Hi\"},\"done\":false}\n{\"message\":{\"content\":\" you\"},\"done\":true}\n{\"message\":"
         "{\"content\":\"x\"}}",
         {"Hi", " you"}},
    };
    std::string body;
    std::size_t cut = 0;
    reply = [&](const httplib::Request&, httplib::Response& res) {
        // The two halves are new strings copied into the content provider, so changing `cut` for
        // the next round does not touch a reply already made.
        streamChunks(res, {body.substr(0, cut), body.substr(cut)});
    };
    fake.start();
    VornAIClient client(http, account);
    for (const auto& framing : framings) {
        body = framing.body;
        // Running up to and including body.size() covers both ends: at cut 0 the first half is
        // empty, at the last cut the second one is.
        for (cut = 0; cut <= body.size(); ++cut) {
            SCOPED_TRACE(std::to_string(static_cast<int>(framing.provider)) + " cut " + std::to_string(cut));
            EXPECT_EQ(stream(client, config(framing.provider)), framing.pieces);
        }
    }
}

// A streaming call that gets an error status must read the JSON body as an error and not as stream
// lines. The three replies go through one server and one client, changed between calls through the
// captured locals.
TEST_F(VornAIClientTest, StreamErrorsCarryTheBillingFeedback)
{
    int status = 429;
    std::string body = R"({"error":{"message":"rate limited"}})";
    reply = [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    };
    fake.start();
    VornAIClient client(http, account);
    try {
        (void)stream(client, config(VornAIProvider::openAI));
        FAIL() << "no error";
    } catch (const VornAIClientError& error) {
        EXPECT_EQ(error, VornAIClientError::httpError(429, "rate limited"));
    }
    status = 402;
    // Here "error" is the code itself, not an object with a code inside as in the one-shot table,
    // and the app stands beside it. There is no message, so the detail of the expected error is
    // empty.
    body = R"({"error":"app_budget_exceeded","app":"VornKelo"})";
    try {
        (void)stream(client, config(VornAIProvider::zarquelOnCredits));
        FAIL() << "no error";
    } catch (const VornAIClientError& error) {
        EXPECT_EQ(error, VornAIClientError::appBudgetExceeded("VornKelo", std::nullopt));
        // rfind with start position 0 can match only at the very beginning, so this tests that the
        // text starts with the app's name.
        EXPECT_EQ(error.localizedDescription(VornLanguage::en).rfind("VornKelo reached", 0), 0U);
    }
    status = 402;
    // A code other than app_budget_exceeded still has status 402 and so ends as insufficient
    // credits.
    body = R"({"error":"no_funds"})";
    EXPECT_EQ(aiFailure([&] { (void)stream(client, config(VornAIProvider::zarquelOnCredits)); }),
              VornAIClientError::Kind::insufficientCredits);
    EXPECT_TRUE(account.applied.empty());
}

// The two figures come from different places: 7.5 dollars from the response header and 30 credits
// from a billing event inside the stream, where the number is written as a string. They are
// gathered while the stream runs and reported together in one call, after the last piece.
TEST_F(VornAIClientTest, CreditsStreamReportsHeaderAndEventFiguresOnceAtTheEnd)
{
    reply = [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Zarquel-Available-Usd", "7.5");
        streamChunks(res, {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n",
                           "data: {\"choices\":[],\"zarquelon_billing\":{\"credits_available\":\"30\"}}\n", "data: [DONE]\n"});
    };
    fake.start();
    std::vector<std::string> events;
    VornAIClient client(http, account, [&](std::optional<double> usd, std::optional<double> credits) {
        // Pieces and balances go into one list so that their order can be checked. A missing
        // figure would show as -1, and std::to_string writes six decimals, hence "7.500000
        // 30.000000".
        events.push_back("balance " + std::to_string(usd.value_or(-1)) + " " + std::to_string(credits.value_or(-1)));
    });
    client.completeStreaming("s", "u", config(VornAIProvider::zarquelOnCredits), VornSecureBuffer(std::string_view("k")), [&](const std::string& piece) {
        events.push_back("piece " + piece);
        return true;
    });
    EXPECT_EQ(events, (std::vector<std::string>{"piece a", "balance 7.500000 30.000000"}));
}

TEST_F(VornAIClientTest, ACreditsStreamThatBreaksReportsNoBalance)
{
    reply = [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Zarquel-Available-Usd", "7.5");
        res.set_chunked_content_provider("text/event-stream", [](std::size_t offset, httplib::DataSink& sink) {
            // The offset is the number of body bytes already written, so it is zero only on the
            // first call. That call sends one complete line, and the next one breaks off the
            // reply.
            if (offset == 0) {
                const std::string line = "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n";
                sink.write(line.data(), line.size());
                return true;
            }
            return false; // drop the connection mid-reply
        });
    };
    fake.start();
    VornAIClient client(http, account);
    EXPECT_THROW((void)stream(client, config(VornAIProvider::zarquelOnCredits)), VornHttpError);
    // The header with the balance had already arrived, but a stream that does not finish reports
    // nothing, not even that figure.
    EXPECT_TRUE(account.applied.empty());
}

// The server sends one piece and then holds the connection open for up to ten seconds. Cancelling
// from a second thread must end the call early, and as a normal return: no exception, the first
// piece kept and no balance applied.
TEST_F(VornAIClientTest, CancellingMidStreamEndsWithoutErrorOrBalance)
{
    reply = [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Zarquel-Available-Usd", "7.5");
        res.set_chunked_content_provider("text/event-stream", [this](std::size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                const std::string line = "data: {\"choices\":[{\"delta\":{\"content\":\"first\"}}]}\n";
                sink.write(line.data(), line.size());
                return true;
            }
            fake.waitUnlessStopping(10s);
            sink.done();
            return true;
        });
    };
    fake.start();
    VornAIClient client(http, account);
    VornHttpCancellation cancellation;
    std::vector<std::string> pieces;
    std::thread canceller;
    const auto started = std::chrono::steady_clock::now();
    client.completeStreaming(
        "s", "u", config(VornAIProvider::zarquelOnCredits), VornSecureBuffer(std::string_view("k")),
        [&](const std::string& piece) {
            pieces.push_back(piece);
            // Started from the callback so that the cancellation falls after the first piece,
            // while the client waits for more. The reply may hold only one piece: assigning over a
            // thread that is still joinable would end the program.
            canceller = std::thread([&] {
                std::this_thread::sleep_for(50ms);
                cancellation.cancel();
            });
            return true;
        },
        &cancellation);
    // Needs the callback to have run, since joining a thread that was never started throws. It
    // must come before the locals captured by the thread go out of scope.
    canceller.join();
    // Three seconds is well below the ten the server would hold the reply, so passing means that
    // the cancellation ended the call.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(pieces, std::vector<std::string>{"first"});
    EXPECT_TRUE(account.applied.empty());
}

// A callback that returns false ends the stream as a normal return. The lines "b" and the billing
// event are not processed after that, so there is no second piece and no balance, even though the
// server sent both.
TEST_F(VornAIClientTest, AConsumerThatStopsReadsNoFurtherLine)
{
    reply = [](const httplib::Request&, httplib::Response& res) {
        streamChunks(res, {"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n",
                           "data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n",
                           "data: {\"zarquelon_billing\":{\"available_usd\":1}}\ndata: [DONE]\n"});
    };
    fake.start();
    VornAIClient client(http, account);
    std::vector<std::string> pieces;
    client.completeStreaming("s", "u", config(VornAIProvider::zarquelOnCredits), VornSecureBuffer(std::string_view("k")), [&](const std::string& piece) {
        pieces.push_back(piece);
        return false;
    });
    EXPECT_EQ(pieces, std::vector<std::string>{"a"});
    EXPECT_TRUE(account.applied.empty());
}

// Building the JSON body fails on invalid UTF-8, and the JSON library's own message would name the
// offending byte in hex. The error that reaches the caller must contain neither the prompt's text
// nor that byte, since error texts can end up in logs.
TEST_F(VornAIClientTest, APromptThatIsNotUTF8IsAnErrorThatQuotesNoneOfItAndSendsNothing)
{
    fake.start();
    VornAIClient client(http, account);
    // The bytes FF and FE never occur in valid UTF-8. The literal is split before the 2 because a
    // hex escape takes in every hex digit that follows and would otherwise read \xfe2.
    const std::string hostile = "my password is hunter\xff\xfe" "2";
    // The bad text is tried once as the user prompt and once as the system prompt, since either
    // one can reach the request body.
    for (const auto& [system, user] : {std::pair<std::string, std::string>{"s", hostile}, {hostile, "u"}}) {
        try {
            (void)client.complete(system, user, config(VornAIProvider::openAI), VornSecureBuffer(std::string_view("k")));
            ADD_FAILURE() << "a prompt that is not UTF-8 was sent";
        } catch (const VornJson::Error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.find("\xff"), std::string::npos);
            EXPECT_EQ(message.find("hunter"), std::string::npos);
            EXPECT_EQ(message.find("FF"), std::string::npos) << message;
        }
    }
    EXPECT_EQ(seen.requests, 0);
}
