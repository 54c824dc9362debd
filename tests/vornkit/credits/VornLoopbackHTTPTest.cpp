/*
 * Exercises the small HTTP server that receives the browser's sign-in callback, from its pure
 * functions up to real sockets. The first tests call the request parsing, the decision and the
 * page building directly. The browser tests run a whole sign-in on a second thread while the test
 * thread reads the opened address, calls the redirect address and then collects the outcome from a
 * future. The last group speaks to the accept loop over raw sockets, with idle, oversized and slow
 * clients connected while a callback, a deadline or a cancel must still take effect.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <vector>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CreditsTestSupport.h"
#include "vornkit/credits/VornCreditsError.h"
#include "vornkit/credits/VornLoopbackHTTP.h"
#include "vornkit/credits/VornPKCECrypto.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/net/VornURL.h"
#include "vornkit/net/http/VornHttpError.h"

namespace {

using namespace std::chrono_literals;
using Action = VornLoopbackHTTP::Decision::Action;

// The response must contain the blank line that ends its headers; the 4 steps over those two line
// ends.
std::string bodyOf(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }

TEST(VornLoopbackHTTP, DecisionsForEachKindOfRequest)
{
    struct Case {
        const char* target;
        Action action;
        const char* responseHas;
    };
    // The rows also fix the order of the checks. A path such as /robots.txt gets its 204 even with
    // a code in the query, and a missing code is noticed before a wrong state, so "/?state=s"
    // keeps the wait going although the state does not match. A present code with a wrong or
    // absent state ends the sign-in. An error parameter without a value is ignored, and a target
    // that does not begin with a slash or has a broken escape is refused.
    const Case cases[] = {
        {"/favicon.ico", Action::answerAndWait, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"},
        {"/robots.txt?code=x", Action::answerAndWait, "204 No Content"},
        {"/", Action::answerAndWait, "#ffb84d"},
        {"/?code=%20%20&state=s", Action::answerAndWait, "Missing authorization code"},
        {"/?state=s", Action::answerAndWait, "Missing authorization code"},
        {"/?code=c&state=wrong", Action::answerAndFail, "Connection verification failed"},
        {"/?code=c", Action::answerAndFail, "Connection verification failed"},
        {"/?code=c&state=", Action::answerAndFail, "Connection verification failed"},
        {"/?error=access_denied", Action::answerAndFail, "access_denied"},
        {"/?error=x&error_description=%3Cb%3Eno%3C%2Fb%3E", Action::answerAndFail, "&lt;b&gt;no&lt;/b&gt;"},
        {"/?error=&code=c&state=expected", Action::accept, ""},
        {"/cb?code=%20abc%0A&state=expected", Action::accept, ""},
        {"/?code=first&code=second&state=expected", Action::accept, ""},
        {"evil.example/?code=c&state=expected", Action::answerAndWait, "Invalid request"},
        {"/?code=%zz", Action::answerAndWait, "Invalid request"},
        {"http://127.0.0.1/?code=c&state=expected", Action::answerAndWait, "Invalid request"},
    };
    for (const auto& c : cases) {
        const auto decision = VornLoopbackHTTP::decide(c.target, "expected", VornLanguage::en);
        EXPECT_EQ(decision.action, c.action) << c.target;
        EXPECT_NE(decision.response.find(c.responseHas), std::string::npos) << c.target << "\n" << decision.response;
        // An error goes with a failing decision and with no other, so the caller can tell from it
        // that the wait is over.
        EXPECT_EQ(decision.error.has_value(), c.action == Action::answerAndFail) << c.target;
    }
    // White space around the decoded code is trimmed, here a leading space and a trailing newline.
    EXPECT_EQ(VornLoopbackHTTP::decide("/cb?code=%20abc%0A&state=expected", "expected", VornLanguage::en).code, "abc");
    // With a repeated parameter the last value counts.
    EXPECT_EQ(VornLoopbackHTTP::decide("/?code=first&code=second&state=expected", "expected", VornLanguage::en).code, "second");
    // The description is preferred over the short error value, so "Nope" is reported and not "x".
    EXPECT_EQ(VornLoopbackHTTP::decide("/?error=x&error_description=Nope", "e", VornLanguage::en).error,
              VornCreditsError::signInFailed("Nope"));
    EXPECT_EQ(VornLoopbackHTTP::decide("/?code=c&state=z", "e", VornLanguage::en).error,
              VornCreditsError::signInFailed("OAuth state mismatch during loopback sign-in."));
}

TEST(VornLoopbackHTTP, PagesAreEscapedCountedAndLocalised)
{
    const std::string response = VornLoopbackHTTP::htmlResponse(200, "#3ee6a8", "✓ T", "a & <b> \"c\"");
    // Searching backwards from position 0 can match only at the start, which makes this a test of
    // the prefix.
    EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ", 0), 0U);
    const std::string body = bodyOf(response);
    // The length is in bytes, not characters. The check mark takes three bytes in UTF-8, so a
    // count of characters would cut the page short in the browser.
    EXPECT_NE(response.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(body.find("a &amp; &lt;b&gt; &quot;c&quot;"), std::string::npos);
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 9);
    EXPECT_EQ(body.rfind("<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>✓ T</title></head>\n", 0), 0U);

    const auto turkish = VornLoopbackHTTP::decide("/", "e", VornLanguage::tr);
    EXPECT_NE(turkish.response.find("Yetkilendirme kodu eksik"), std::string::npos);
    // The words on the page follow the language, but the lang attribute stays "en".
    EXPECT_NE(turkish.response.find("lang=\"en\""), std::string::npos);
    EXPECT_NE(VornLoopbackHTTP::signedInResponse(VornLanguage::tr).find("✓ ZarquelOn Hesabı Bağlandı"), std::string::npos);
}

TEST(VornLoopbackHTTP, RequestLineParsing)
{
    EXPECT_EQ(VornLoopbackHTTP::requestTarget("GET /x?y=1 HTTP/1.1\r\nHost: a\r\n\r\n"), "/x?y=1");
    // A run of spaces counts as one separator, and the target is found even though the line has no
    // end.
    EXPECT_EQ(VornLoopbackHTTP::requestTarget("GET   /x"), "/x");
    // The search stops at the end of the first line, so the /x on the next one is not taken for a
    // target.
    EXPECT_FALSE(VornLoopbackHTTP::requestTarget("GET\r\n/x y"));
    EXPECT_FALSE(VornLoopbackHTTP::requestTarget(""));
    EXPECT_FALSE(VornLoopbackHTTP::requestTarget("GET /\xff HTTP/1.1\r\n"));

    // What the bytes read so far settle: a target, no target (the request gets no answer), or not yet.
    const struct {
        std::string bytes;
        // Says that nothing more will follow, so the bytes at hand have to be judged as they are.
        bool lineEnded;
        bool settled;
        std::optional<std::string> target;
    } readings[] = {
        {"GET /x?y=1 HTTP/1.1\r\nHost: a\r\n\r\n", false, true, "/x?y=1"},
        {"GET /x", false, false, std::nullopt},
        {"GET /x", true, true, "/x"},
        {"GET /x ", false, true, "/x"},
        {"GET   /x  HTT", false, true, "/x"},
        {"GET /x\r", false, false, std::nullopt},
        {"GET /x\r\n", false, true, "/x"},
        {"GET", false, false, std::nullopt},
        {"GET ", false, false, std::nullopt},
        {"GET\r\n/x y", false, true, std::nullopt},
        {"", false, false, std::nullopt},
        {"", true, true, std::nullopt},
        {"GET /\xff ", false, true, std::nullopt},
        {"GET /x HTTP/1.1\r\nH: \xc3", false, true, "/x"},
        {"GET /x HTTP/1.1\r\nH: \xff", false, true, "/x"},
        {"GET /x HTTP/1.1\r\nH: \xff", true, true, std::nullopt},
        {"GET /x\r\nH: \xff", false, true, "/x"},
        {"GET\r\nH: \xff", false, true, std::nullopt},
    };
    // "GET /x" alone is unsettled because the target could still grow into a longer one; a
    // following space, a full line end or lineEnded settles it as "/x". A lone carriage return
    // does not. A malformed byte after the settled target does no harm while reading goes on, but
    // with lineEnded set the same bytes give no target.
    for (const auto& r : readings) {
        const auto reading = VornLoopbackHTTP::readTarget(r.bytes, r.lineEnded);
        EXPECT_EQ(reading.settled, r.settled) << r.bytes;
        EXPECT_EQ(reading.target, r.target) << r.bytes;
    }
}

TEST(VornPKCECrypto, VerifierChallengeAndState)
{
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(VornPKCECrypto::sha256Base64URL("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    FakeRandomSource random({0xfb, 0xff, 0x3e});
    const std::string verifier = VornPKCECrypto::randomBase64URL(random, 32);
    // 32 bytes are 256 bits, and at 6 bits a character without padding that makes 43 characters.
    // The 16 bytes further down are 128 bits and make 22.
    EXPECT_EQ(verifier.size(), 43U);
    // The URL alphabet has - and _ in place of + and /, and no = padding, so the value can stand
    // in a query unescaped.
    EXPECT_EQ(verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    EXPECT_EQ(VornPKCECrypto::randomBase64URL(random, 16).size(), 22U);
    auto failing = FakeRandomSource::failing();
    // A random source that fails must surface as an exception, not as a shorter or predictable
    // string.
    EXPECT_THROW((void)VornPKCECrypto::randomBase64URL(failing, 16), VornRandomFailure);
}

// Browser sign-ins end to end: the recording opener stands in for the browser, and the test plays the portal by
// calling the redirect address over HTTP.
class VornBrowserSignInTest : public CreditsTest {
protected:
    // What the opened address tells the portal: where to send the browser, the state to hand back,
    // and the challenge that the later code verifier must hash to.
    struct Portal {
        std::string redirect;
        std::string state;
        std::string challenge;
    };

    // The sign-in blocks until its callback arrives, so it runs on its own thread and leaves the
    // test thread free to act as the browser. A second start in one test must come after the first
    // result was collected, because both use the same manager and cancel signal.
    void start(std::chrono::milliseconds timeout = 20s)
    {
        m_result = std::async(std::launch::async, [this, timeout] {
            return manager().startOneClickSignIn("https://portal.example/", timeout, true, {}, m_cancel);
        });
    }
    Portal waitForPortal()
    {
        // Polls for up to 2000 times 5 ms, about 10 s, because the address is opened from the
        // other thread.
        for (int i = 0; i < 2000 && m_opener.opened().empty(); ++i) {
            std::this_thread::sleep_for(5ms);
        }
        const auto opened = m_opener.opened();
        // The opener keeps what it recorded, so a test that signs in twice has to clear it in
        // between, or the old address would be read again.
        EXPECT_EQ(opened.size(), 1U);
        const auto url = VornURL::parse(opened.at(0));
        EXPECT_TRUE(url);
        // A missing parameter becomes an empty string, so the test fails at a comparison and not
        // on an empty optional.
        return Portal{url->firstQueryValue("redirect_uri").value_or(""), url->firstQueryValue("state").value_or(""),
                      url->firstQueryValue("code_challenge").value_or("")};
    }
    VornHttpResponse get(const std::string& url)
    {
        VornHttpRequest request;
        request.url = url;
        request.totalTimeout = 10s;
        return m_http.send(request);
    }

    VornLoopbackCancelSignal m_cancel;
    // Declared after the cancel signal and so destroyed before it. The future comes from
    // std::async and waits for its thread on destruction, which keeps the signal alive for as long
    // as the sign-in uses it.
    std::future<VornSecureBuffer> m_result;
};

TEST_F(VornBrowserSignInTest, StrayRequestsAreAnsweredAndAGoodCallbackSignsIn)
{
    // Set before the sign-in starts, since the code is redeemed as soon as the callback comes in.
    gateway().answer("POST /v1/connect/token", 200, R"({"access_token":"browser-token"})");
    start();
    const Portal portal = waitForPortal();
    const std::string opened = m_opener.opened().at(0);
    // The redirect address travels percent-encoded as one parameter, and the port follows the last
    // %3A. The slash at the end of the portal address is not doubled.
    EXPECT_EQ(opened.rfind("https://portal.example/baglan?redirect_uri=http%3A%2F%2F127.0.0.1%3A", 0), 0U) << opened;
    EXPECT_LT(opened.find("code_challenge="), opened.find("code_challenge_method=S256"));
    EXPECT_LT(opened.find("code_challenge_method=S256"), opened.find("&state="));
    EXPECT_LT(opened.find("&state="), opened.find("&client="));
    EXPECT_EQ(portal.state.size(), 22U);

    // Neither this request nor the one without a code may end the wait; the good callback below
    // succeeds only if the server is still listening.
    EXPECT_EQ(get(portal.redirect + "/favicon.ico").status, 204);
    const auto missing = get(portal.redirect + "/");
    EXPECT_EQ(missing.status, 400);
    EXPECT_NE(missing.body.find("Missing authorization code"), std::string::npos);

    const auto done = get(portal.redirect + "/?code=the-code&state=" + portal.state);
    EXPECT_EQ(done.status, 200);
    EXPECT_NE(done.body.find("Account Connected"), std::string::npos);
    EXPECT_EQ(m_result.get(), "browser-token");
    EXPECT_EQ(manager().savedToken(), "browser-token");

    const auto redeem = VornJson::parse(gateway().seen().back().body);
    EXPECT_EQ(redeem["code"], "the-code");
    // Ties the two halves of PKCE together: the verifier sent with the code must hash to the
    // challenge the portal was given at the start.
    EXPECT_EQ(VornPKCECrypto::sha256Base64URL(redeem["code_verifier"].get<std::string>()), portal.challenge);
    // The listener is gone once the sign-in ended.
    EXPECT_THROW((void)get(portal.redirect + "/"), VornHttpError);
}

TEST_F(VornBrowserSignInTest, WrongOrMissingStateEndsTheSignInWithoutRedeeming)
{
    for (const std::string query : {"?code=c&state=forged", "?code=c"}) {
        start();
        const Portal portal = waitForPortal();
        const auto answer = get(portal.redirect + "/" + query);
        EXPECT_EQ(answer.status, 400);
        EXPECT_NE(answer.body.find("Connection verification failed"), std::string::npos);
        try {
            (void)m_result.get();
            ADD_FAILURE() << "signed in with " << query;
        } catch (const VornCreditsError& error) {
            EXPECT_EQ(error, VornCreditsError::signInFailed("OAuth state mismatch during loopback sign-in."));
        }
        // The state is checked before the code is used, so a forged callback causes no request to
        // the gateway.
        EXPECT_TRUE(gateway().seen().empty());
        EXPECT_FALSE(manager().savedToken());
        // Without this the next round would pick up the address of the sign-in that just ended.
        m_opener.clear();
    }
}

TEST_F(VornBrowserSignInTest, PortalErrorAndFailedRedeemAreShownAndReported)
{
    start();
    Portal portal = waitForPortal();
    auto answer = get(portal.redirect + "/?error=access_denied&error_description=User%20said%20no");
    EXPECT_NE(answer.body.find("User said no"), std::string::npos);
    // The inner handler checks the content of the error and throws it on, so that the outer macro
    // can still check its type and that there was a throw at all.
    EXPECT_THROW(
        try { (void)m_result.get(); } catch (const VornCreditsError& error) {
            EXPECT_EQ(error, VornCreditsError::signInFailed("User said no"));
            throw;
        },
        VornCreditsError);
    m_opener.clear();

    gateway().answer("POST /v1/connect/token", 400, "expired");
    start();
    portal = waitForPortal();
    answer = get(portal.redirect + "/?code=c&state=" + portal.state);
    // The callback itself was good. The page still reports failure because the browser is answered
    // only after the gateway has judged the code.
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.body.find("Connection code expired or invalid"), std::string::npos);
    EXPECT_THROW(
        try { (void)m_result.get(); } catch (const VornCreditsError& error) {
            EXPECT_EQ(error, VornCreditsError::serverError(400, "expired"));
            throw;
        },
        VornCreditsError);
    EXPECT_FALSE(manager().savedToken());
}

TEST_F(VornBrowserSignInTest, CancelEndsTheWaitAtOnce)
{
    start();
    (void)waitForPortal();
    const auto before = std::chrono::steady_clock::now();
    m_cancel.cancel();
    EXPECT_THROW(
        try { (void)m_result.get(); } catch (const VornCreditsError& error) {
            EXPECT_EQ(error.kind(), VornCreditsError::Kind::signInCancelled);
            throw;
        },
        VornCreditsError);
    // Far below the 20 s the sign-in would otherwise wait, so a pass means that the cancel ended
    // it and not the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

    // Already cancelled: fails before accepting anything.
    VornLoopbackCancelSignal cancelled;
    cancelled.cancel();
    auto listener = VornLoopbackHTTP::bindEphemeralLoopback();
    EXPECT_THROW((void)VornLoopbackHTTP::blockingAcceptLoop(listener.fd.get(), "s", 20s, cancelled), VornCreditsError);
}

TEST_F(VornBrowserSignInTest, TimeoutOfZeroWaitsOneSecond)
{
    VornLoopbackCancelSignal cancel;
    auto listener = VornLoopbackHTTP::bindEphemeralLoopback();
    const auto before = std::chrono::steady_clock::now();
    try {
        (void)VornLoopbackHTTP::blockingAcceptLoop(listener.fd.get(), "s", 0ms, cancel);
        ADD_FAILURE();
    } catch (const VornCreditsError& error) {
        EXPECT_EQ(error.kind(), VornCreditsError::Kind::signInTimedOut);
    }
    const auto waited = std::chrono::steady_clock::now() - before;
    // A timeout of 0 ms is raised to one second. The bound sits a little lower to leave room for
    // clock granularity.
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 5s);
}

// Raw clients of the loopback server: idle ones, a flood without a line end, and one that sends a byte at a
// time and never finishes its line.
class VornLoopbackClientsTest : public ::testing::Test {
protected:
    void SetUp() override { m_listener = VornLoopbackHTTP::bindEphemeralLoopback(); }
    // Destroying a thread that is still joinable terminates the program, so it is joined even when
    // a test failed early. The flag goes first, which lets the thread stop after its current pause
    // of 200 ms.
    void TearDown() override
    {
        m_stopTrickle = true;
        if (m_trickler.joinable()) {
            m_trickler.join();
        }
    }

    // The kernel completes the connection from the listen queue, so this works whether or not the
    // server has accepted it yet. The slow client's thread calls it too; it reads only the
    // listener's port.
    VornFileDescriptor connectClient() const
    {
        VornFileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_listener.port);
        EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return fd;
    }
    static void sendAll(int fd, const std::string& bytes)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the test program.
        EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Ten idle connections, a 9 kB request with no line end, and a client sending one byte every 200 ms (for
    // at most 15 s, so that a server that waits for it still ends).
    void openHostileClients()
    {
        for (int i = 0; i < 10; ++i) {
            // Kept in the fixture because the descriptor closes its socket when destroyed, and
            // these clients must stay connected for the whole test.
            m_clients.push_back(connectClient());
        }
        m_clients.push_back(connectClient());
        sendAll(m_clients.back().get(), "GET /?" + std::string(9 * 1024, 'a'));
        m_trickler = std::thread([this] {
            VornFileDescriptor slow = connectClient();
            const std::string line = "GET /?code=slow&state=s";
            for (int i = 0; i < 75 && !m_stopTrickle; ++i) {
                // A failed send means that the server has dropped this client, and the thread has
                // nothing left to do.
                if (::send(slow.get(), &line[static_cast<std::size_t>(i) % line.size()], 1, MSG_NOSIGNAL) != 1) {
                    return;
                }
                ++m_trickled;
                std::this_thread::sleep_for(200ms);
            }
        });
        // Returns only once the slow client has sent two bytes, so the tests begin with it already
        // active.
        while (m_trickled < 2) {
            std::this_thread::sleep_for(10ms);
        }
    }
    std::future<VornLoopbackCallbackHit> serve(std::chrono::milliseconds timeout)
    {
        return std::async(std::launch::async, [this, timeout] {
            return VornLoopbackHTTP::blockingAcceptLoop(m_listener.fd.get(), "s", timeout, m_cancel);
        });
    }
    // Collects the result and expects it to be an error. If a callback came instead, the failure
    // is recorded and the kind returned is one that neither caller expects.
    static VornCreditsError::Kind failureOf(std::future<VornLoopbackCallbackHit>& result)
    {
        try {
            (void)result.get();
        } catch (const VornCreditsError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "the wait ended with a callback";
        return VornCreditsError::Kind::signInFailed;
    }

    VornLoopbackHTTP::Listener m_listener;
    VornLoopbackCancelSignal m_cancel;
    std::vector<VornFileDescriptor> m_clients;
    std::thread m_trickler;
    // Written by the test thread and read by the slow client's thread, while the counter below
    // goes the other way; both are atomic for that reason.
    std::atomic<bool> m_stopTrickle = false;
    std::atomic<int> m_trickled = 0;
};

TEST_F(VornLoopbackClientsTest, TheCallbackIsServedWhileOtherClientsHoldTheirConnections)
{
    auto result = serve(20s);
    openHostileClients();
    VornFileDescriptor browser = connectClient();
    // The state matches the "s" that serve() gives the accept loop, so this request counts as the
    // real callback.
    sendAll(browser.get(), "GET /?code=real&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const VornLoopbackCallbackHit hit = result.get(); // a server that took them in turn would time out here
    EXPECT_EQ(hit.code, "real");
    // The connection is handed over open, so the caller can still send the browser its page once
    // the outcome of the sign-in is known.
    EXPECT_TRUE(hit.client.isOpen());
}

TEST_F(VornLoopbackClientsTest, TheDeadlineHoldsAgainstASlowClient)
{
    const auto before = std::chrono::steady_clock::now();
    auto result = serve(2s);
    openHostileClients();
    EXPECT_EQ(failureOf(result), VornCreditsError::Kind::signInTimedOut);
    // The slow client could go on for 15 s, so a deadline that started afresh with each byte would
    // run far past this. One second is left over the 2 s wait.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
}

TEST_F(VornLoopbackClientsTest, ACancelEndsTheWaitWhileASlowClientSends)
{
    auto result = serve(20s);
    openHostileClients();
    // Three more bytes at 200 ms each take about 0.6 s, which gives the server time to accept the
    // client and start reading.
    const int sentBefore = m_trickled;
    while (m_trickled < sentBefore + 3) { // the server is reading the slow client by now
        std::this_thread::sleep_for(10ms);
    }
    const auto before = std::chrono::steady_clock::now();
    m_cancel.cancel();
    EXPECT_EQ(failureOf(result), VornCreditsError::Kind::signInCancelled);
    // The loop has to notice the cancel while bytes keep arriving, without waiting for the slow
    // client or for the 20 s timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

} // namespace
