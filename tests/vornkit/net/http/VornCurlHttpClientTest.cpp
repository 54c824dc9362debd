#include "vornkit/net/http/VornCurlHttpClient.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeHttpServer.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/net/http/VornHttpPolicy.h"

using namespace std::chrono_literals;

namespace {

VornHttpError::Kind failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VornHttpError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no VornHttpError";
    return VornHttpError::Kind::transport;
}

class VornCurlHttpClientTest : public ::testing::Test {
protected:
    FakeHttpServer fake;
    VornCurlHttpClient client;
};

} // namespace

TEST(VornHttpPolicyTest, AllowsHttpsAndLoopbackHttpOnly)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://api.example.com/v1", true},       {"http://127.0.0.1:11434/api/chat", true},
        {"http://127.8.9.10/x", true},              {"http://localhost:1234/v1/models", true},
        {"http://LOCALHOST/x", true},               {"http://example.com/v1", false},
        {"http://192.168.1.5:11434/api/chat", false}, {"http://127.0.0.1.evil.example/x", false},
        {"http://127.0.0.1@evil.example/x", false}, {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        bool allowed = true;
        try {
            VornHttpPolicy::requireAllowedURL(c.url);
        } catch (const VornHttpError&) {
            allowed = false;
        }
        EXPECT_EQ(allowed, c.allowed);
    }
}

TEST(VornHttpPolicyTest, SameOriginComparesSchemeHostAndPort)
{
    EXPECT_TRUE(VornHttpPolicy::sameOrigin("https://API.example.com/a", "https://api.example.com:443/b"));
    EXPECT_FALSE(VornHttpPolicy::sameOrigin("https://api.example.com/a", "https://api.example.com.evil/a"));
    EXPECT_FALSE(VornHttpPolicy::sameOrigin("https://api.example.com/a", "http://api.example.com/a"));
    EXPECT_FALSE(VornHttpPolicy::sameOrigin("https://api.example.com/a", "https://api.example.com:8443/a"));
}

TEST_F(VornCurlHttpClientTest, RefusesPlainHttpToAnotherHostBeforeSending)
{
    VornHttpRequest request;
    request.url = "http://example.invalid/x";
    EXPECT_EQ(failureOf([&] { (void)client.send(request); }), VornHttpError::Kind::insecureURL);
}

TEST_F(VornCurlHttpClientTest, PostsHeadersAndBodyAndReadsTheReply)
{
    std::string seenBody;
    std::string seenAuthorization;
    fake.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        seenBody = req.body;
        seenAuthorization = req.get_header_value("Authorization");
        res.set_header("ETag", "\"v1\"");
        res.status = 201;
        res.set_content("{\"ok\":true}", "application/json");
    });
    fake.start();
    VornHttpRequest request;
    request.method = "POST";
    request.url = fake.url("/echo");
    request.headers.add("Authorization", "Bearer k");
    request.headers.add("Content-Type", "application/json");
    request.body = "{\"a\":1}";
    const auto response = client.send(request);
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "{\"ok\":true}");
    EXPECT_EQ(response.headers.value("etag"), "\"v1\"");
    EXPECT_EQ(seenBody, "{\"a\":1}");
    EXPECT_EQ(seenAuthorization, "Bearer k");
}

TEST_F(VornCurlHttpClientTest, ABodyPastTheBoundEndsTheRequest)
{
    fake.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'x'), "text/plain");
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/big");
    request.maximumBodyBytes = 4096;
    EXPECT_EQ(failureOf([&] { (void)client.send(request); }), VornHttpError::Kind::bodyTooLarge);
    request.maximumBodyBytes = 5000;
    EXPECT_EQ(client.send(request).body.size(), 5000U);
}

TEST_F(VornCurlHttpClientTest, AServerThatHangsTimesOut)
{
    fake.server().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
        fake.waitUnlessStopping(5s);
        res.set_content("late", "text/plain");
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/hang");
    request.totalTimeout = 300ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { (void)client.send(request); }), VornHttpError::Kind::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(VornCurlHttpClientTest, NothingListeningIsAConnectFailure)
{
    fake.start();
    const std::string url = fake.url("/x");
    fake.stop();
    VornHttpRequest request;
    request.url = url;
    EXPECT_EQ(failureOf([&] { (void)client.send(request); }), VornHttpError::Kind::connectFailed);
}

TEST_F(VornCurlHttpClientTest, ARequestWithACredentialNeverFollowsARedirect)
{
    int targetHits = 0;
    fake.server().Get("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(fake.url("/target"));
    });
    fake.server().Get("/target", [&](const httplib::Request&, httplib::Response& res) {
        ++targetHits;
        res.set_content("secret-accepted", "text/plain");
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/moved");
    request.headers.add("Authorization", "Bearer k");
    request.carriesCredential = true;
    request.followRedirects = true;
    EXPECT_EQ(client.send(request).status, 302);
    EXPECT_EQ(targetHits, 0);
    // Without a credential a redirect is followed only to https, never to plain http.
    request.carriesCredential = false;
    request.headers = {};
    (void)failureOf([&] { (void)client.send(request); });
    EXPECT_EQ(targetHits, 0);
}

TEST_F(VornCurlHttpClientTest, StreamsLinesAsTheyArriveInSmallChunks)
{
    const std::string body = "alpha\r\nbeta\n\ngamma";
    fake.server().Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Figure", "7");
        res.set_chunked_content_provider("text/event-stream", [body](std::size_t, httplib::DataSink& sink) {
            for (char c : body) {
                sink.write(&c, 1);
            }
            sink.done();
            return true;
        });
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/stream");
    int headStatus = 0;
    std::string figure;
    std::vector<std::string> lines;
    const auto response = client.streamLines(
        request,
        [&](int status, const VornHttpHeaders& headers) {
            headStatus = status;
            figure = headers.value("x-figure").value_or("");
        },
        [&](std::string_view line) {
            lines.emplace_back(line);
            return true;
        });
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(headStatus, 200);
    EXPECT_EQ(figure, "7");
    EXPECT_EQ(lines, (std::vector<std::string>{"alpha", "beta", "", "gamma"}));
}

TEST_F(VornCurlHttpClientTest, AStreamedLineThatNeverEndsCannotExhaustMemory)
{
    fake.server().Get("/endless", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
            const std::string block(4096, 'x');
            while (!fake.isStopping() && sink.is_writable()) {
                if (!sink.write(block.data(), block.size())) {
                    break;
                }
            }
            sink.done();
            return true;
        });
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/endless");
    request.maximumLineBytes = 64 * 1024;
    int lines = 0;
    EXPECT_EQ(failureOf([&] {
                  (void)client.streamLines(request, {}, [&](std::string_view) {
                      ++lines;
                      return true;
                  });
              }),
              VornHttpError::Kind::lineTooLong);
    EXPECT_EQ(lines, 0);
}

TEST_F(VornCurlHttpClientTest, AnErrorReplyIsReturnedBoundedAndDeliversNoLine)
{
    fake.server().Get("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 429;
        res.set_content(std::string(20000, 'e') + "\n", "text/plain");
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/fail");
    int lines = 0;
    const auto response = client.streamLines(request, {}, [&](std::string_view) {
        ++lines;
        return true;
    });
    EXPECT_EQ(response.status, 429);
    EXPECT_EQ(response.body.size(), VornHttpRequest::defaultMaximumErrorBodyBytes);
    EXPECT_EQ(lines, 0);
}

TEST_F(VornCurlHttpClientTest, AnErrorReplyToAWholeRequestIsCutAtTheErrorCap)
{
    fake.server().Get("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 400;
        res.set_content(std::string(3 * 1024 * 1024, 'e'), "text/plain");
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/fail");
    request.maximumBodyBytes = 1024 * 1024; // the error cap applies first: no bodyTooLarge
    const auto response = client.send(request);
    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(response.body.size(), VornHttpRequest::defaultMaximumErrorBodyBytes);
}

TEST_F(VornCurlHttpClientTest, AnIdleLimitLetsAReplyThatKeepsComingRunAndEndsASilentOne)
{
    fake.server().Get("/steady", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 12 && !fake.isStopping(); ++i) { // 3 s in all, a line every 250 ms
                const std::string line = "line " + std::to_string(i) + "\n";
                sink.write(line.data(), line.size());
                std::this_thread::sleep_for(250ms);
            }
            sink.done();
            return true;
        });
    });
    fake.server().Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        fake.waitUnlessStopping(10s);
        res.set_content("late", "text/plain");
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/steady");
    request.totalTimeout = 0ms;
    request.idleTimeout = 1s;
    int lines = 0;
    const auto response = client.streamLines(request, {}, [&](std::string_view) {
        ++lines;
        return true;
    });
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(lines, 12);

    request.url = fake.url("/silent");
    EXPECT_EQ(failureOf([&] { (void)client.send(request); }), VornHttpError::Kind::timedOut);
}

TEST_F(VornCurlHttpClientTest, AnIdleLimitCountsSilenceNotSpeed)
{
    // One byte at a time, each well inside the idle limit: slower than a byte a second over the whole reply, yet
    // never silent for the limit. A stream cut here would be cut by a minimum rate, not by silence.
    constexpr int byteCount = 4;
    fake.server().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
            for (int i = 0; i < byteCount && !fake.isStopping(); ++i) {
                fake.waitUnlessStopping(1200ms);
                sink.write("x", 1);
            }
            sink.write("\n", 1);
            sink.done();
            return true;
        });
    });
    fake.server().Get("/stalls", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [&](std::size_t, httplib::DataSink& sink) {
            sink.write("x", 1);
            fake.waitUnlessStopping(10s);
            sink.done();
            return true;
        });
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/trickle");
    request.totalTimeout = 0ms;
    request.idleTimeout = 2s;
    std::vector<std::string> lines;
    const auto response = client.streamLines(request, {}, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(lines, std::vector<std::string>{std::string(byteCount, 'x')});

    // Silence after the first byte ends the stream at the limit, not at the server's end.
    request.url = fake.url("/stalls");
    request.idleTimeout = 500ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { (void)client.streamLines(request, {}, [](std::string_view) { return true; }); }),
              VornHttpError::Kind::timedOut);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 500ms);
    EXPECT_LT(took, 3s);
}

TEST_F(VornCurlHttpClientTest, CancellationFromAnotherThreadStopsAWaitingStream)
{
    fake.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("first\n", 6);
                return true;
            }
            fake.waitUnlessStopping(10s);
            sink.done();
            return true;
        });
    });
    fake.start();
    VornHttpRequest request;
    request.url = fake.url("/slow");
    VornHttpCancellation cancellation;
    std::vector<std::string> lines;
    std::thread canceller;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] {
                  (void)client.streamLines(
                      request, {},
                      [&](std::string_view line) {
                          lines.emplace_back(line);
                          canceller = std::thread([&] {
                              std::this_thread::sleep_for(100ms);
                              cancellation.cancel();
                          });
                          return true;
                      },
                      &cancellation);
              }),
              VornHttpError::Kind::cancelled);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(lines, std::vector<std::string>{"first"});
}
