// Floods another local program can make against the sign-in server: the browser's callback must get through each,
// whole or in pieces, and the deadline and a cancel must hold whatever arrives. Every client talks to 127.0.0.1
// only, and every flood is bounded in connections and in time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vornkit/credits/VornCreditsError.h"
#include "vornkit/credits/VornLoopbackHTTP.h"
#include "vornkit/files/VornFileDescriptor.h"

namespace {

using namespace std::chrono_literals;
using FloodClock = std::chrono::steady_clock;

// What the browser sends once the portal returns it, as three pieces where it arrives in pieces.
const std::string browserRequest = "GET /?code=real&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
constexpr std::size_t browserPieceEnds[] = {7, 16}; // "GET /?c", "GET /?code=real&"
// Connections a held flood opens: as many as the server reads at once, and as many again.
constexpr int heldFloodSize =
    static_cast<int>(VornLoopbackHTTP::maximumReadingConnections + VornLoopbackHTTP::maximumSilentConnections);

// A connected client, or none when the connection failed (a flood goes on without it).
VornFileDescriptor connectLoopback(std::uint16_t port)
{
    VornFileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    return fd;
}

void sendPart(const VornFileDescriptor& fd, std::string_view bytes)
{
    if (fd.isOpen() && !bytes.empty()) {
        (void)::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
}

// Sends a stray request and waits (at most 10 s) until the server answers or closes it: by then it has taken in
// every connection whose bytes were sent before.
void awaitServerCaughtUp(std::uint16_t port)
{
    const VornFileDescriptor probe = connectLoopback(port);
    ASSERT_TRUE(probe.isOpen());
    sendPart(probe, "GET /favicon.ico HTTP/1.1\r\n\r\n");
    pollfd entry{probe.get(), POLLIN, 0};
    EXPECT_EQ(::poll(&entry, 1, 10000), 1);
}

// Thousands of connections a second, each sending `sends` once connected, for at most 4 s; each of the last 200
// stays open.
class StreamingFlood {
public:
    StreamingFlood(std::uint16_t port, std::string sends)
        : m_thread([this, port, sends = std::move(sends)] {
              std::deque<VornFileDescriptor> open;
              const auto end = FloodClock::now() + 4s;
              while (!m_stop && FloodClock::now() < end) {
                  open.push_back(connectLoopback(port));
                  sendPart(open.back(), sends);
                  ++m_opened;
                  if (open.size() > 200) {
                      open.pop_front();
                  }
                  std::this_thread::sleep_for(200us);
              }
              m_ended = true;
          })
    {
    }
    ~StreamingFlood()
    {
        m_stop = true;
        m_thread.join();
    }
    StreamingFlood(const StreamingFlood&) = delete;
    StreamingFlood& operator=(const StreamingFlood&) = delete;

    // Waits until `count` more connections were opened than now, or the flood ended.
    void awaitMore(int count) const
    {
        const int target = m_opened + count;
        while (m_opened < target && !m_ended) {
            std::this_thread::sleep_for(2ms);
        }
    }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_ended = false;
    std::atomic<int> m_opened = 0;
    std::thread m_thread; // last: starts once the counters exist
};

// Clients that reconnect as fast as the server takes them: 16 wait to be accepted at the start, and every accepted
// connection brings one more, from the server's own thread, so the queue never runs dry while the flood lasts (at
// most 4 s and 100,000 connections). The last 64 stay open. With `cancelAt`, the 64th accepted connection
// cancels the wait.
class ReconnectingFlood {
public:
    ReconnectingFlood(std::uint16_t port, std::string sends, VornLoopbackCancelSignal* cancelAt)
        : m_port(port), m_sends(std::move(sends)), m_cancel(cancelAt)
    {
        m_end = FloodClock::now() + 4s;
        for (int i = 0; i < 16; ++i) {
            connectOne();
        }
    }

    void onAccepted()
    {
        if (++m_accepted == 64 && m_cancel != nullptr) {
            m_cancelledAt = FloodClock::now();
            m_cancel->cancel();
        }
        if (FloodClock::now() >= m_end || m_connected >= 100000) {
            m_ranOut = true;
            return;
        }
        connectOne();
    }
    [[nodiscard]] int accepted() const { return m_accepted; }
    [[nodiscard]] bool ranOut() const { return m_ranOut; }
    // Read once the server's thread has ended.
    [[nodiscard]] FloodClock::time_point cancelledAt() const { return m_cancelledAt; }

private:
    void connectOne()
    {
        m_open.push_back(connectLoopback(m_port));
        sendPart(m_open.back(), m_sends);
        ++m_connected;
        if (m_open.size() > 64) {
            m_open.pop_front();
        }
    }

    std::uint16_t m_port;
    std::string m_sends;
    VornLoopbackCancelSignal* m_cancel;
    FloodClock::time_point m_end;
    FloodClock::time_point m_cancelledAt;
    std::deque<VornFileDescriptor> m_open;
    int m_connected = 0;
    std::atomic<int> m_accepted = 0;
    std::atomic<bool> m_ranOut = false;
};

enum class Flood {
    held,         // heldFloodSize connections that stay open
    streaming,    // StreamingFlood
    reconnecting, // ReconnectingFlood
};
enum class Browser {
    whole,             // after the flood began, the whole request at once
    inPieces,          // after the flood began, the request in three pieces
    inPiecesFloodLate, // the first piece, then the flood, then the rest
    lateBytes,         // connects, is held up while the flood comes, then sends the whole request
    none,
};
enum class End { served, deadline, cancel };

struct FloodCase {
    const char* name;
    Flood flood;
    std::string sends; // what each flood connection sends once connected
    Browser browser;
    End end;
};

const std::string longTargetStart = "GET /?" + std::string(4000, 'a');
const std::string wholeStrayRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

const FloodCase floodCases[] = {
    // Whole request lines that never end, held open.
    {"HeldLinesThenWholeCallback", Flood::held, "GET /x HTTP/1.1", Browser::whole, End::served},
    {"HeldLinesThenCallbackInPieces", Flood::held, "GET /x HTTP/1.1", Browser::inPieces, End::served},
    {"HeldLinesBeforeTheCallbacksFirstBytes", Flood::held, "GET /x HTTP/1.1", Browser::lateBytes, End::served},
    {"HeldCallbackLikeLinesThenCallbackInPieces", Flood::held, "GET /?flood HTTP/1.1", Browser::inPieces,
     End::served},
    // Starts of a request for another path, held open.
    {"HeldOtherPathsThenCallbackInPieces", Flood::held, "GET /x", Browser::inPieces, End::served},
    // Starts of a callback, or nothing at all, while the browser's first bytes have not arrived.
    {"HeldCallbackStartsBeforeTheCallbacksFirstBytes", Flood::held, "GET /?code=flood", Browser::lateBytes,
     End::served},
    {"HeldSilenceBeforeTheCallbacksFirstBytes", Flood::held, "", Browser::lateBytes, End::served},
    // Thousands of connections a second sending nothing, a stray byte, the start of a request line, a long start
    // of a target that outgrows the browser's, or a whole line; before the browser comes or from its first piece.
    {"StreamOfSilence", Flood::streaming, "", Browser::inPieces, End::served},
    {"StreamOfStrayBytes", Flood::streaming, "x", Browser::inPieces, End::served},
    {"StreamOfFirstBytes", Flood::streaming, "G", Browser::inPieces, End::served},
    {"StreamOfMethods", Flood::streaming, "GET", Browser::inPieces, End::served},
    {"StreamOfLineStarts", Flood::streaming, "GET /", Browser::inPieces, End::served},
    {"StreamOfWholeLines", Flood::streaming, "GET /x HTTP/1.1", Browser::inPieces, End::served},
    {"StreamOfWholeLinesThenWholeCallback", Flood::streaming, "GET /x HTTP/1.1", Browser::whole, End::served},
    {"StreamOfSilenceAfterFirstPiece", Flood::streaming, "", Browser::inPiecesFloodLate, End::served},
    {"StreamOfStrayBytesAfterFirstPiece", Flood::streaming, "x", Browser::inPiecesFloodLate, End::served},
    {"StreamOfFirstBytesAfterFirstPiece", Flood::streaming, "G", Browser::inPiecesFloodLate, End::served},
    {"StreamOfMethodsAfterFirstPiece", Flood::streaming, "GET", Browser::inPiecesFloodLate, End::served},
    {"StreamOfLineStartsAfterFirstPiece", Flood::streaming, "GET /", Browser::inPiecesFloodLate, End::served},
    {"StreamOfLongTargetsAfterFirstPiece", Flood::streaming, longTargetStart, Browser::inPiecesFloodLate,
     End::served},
    // Clients reconnecting as fast as they are served. (A closed connection's bytes are its request, and one with a
    // code and a state not the sign-in's ends it, as a forged callback does: these floods send none.)
    {"ReconnectingStrayRequestsThenWholeCallback", Flood::reconnecting, wholeStrayRequest, Browser::whole,
     End::served},
    {"ReconnectingStrayBytesThenWholeCallback", Flood::reconnecting, "x", Browser::whole, End::served},
    {"ReconnectingSilenceHoldsTheDeadline", Flood::reconnecting, "", Browser::none, End::deadline},
    {"ReconnectingStrayBytesHoldTheDeadline", Flood::reconnecting, "x", Browser::none, End::deadline},
    {"ReconnectingTargetStartsHoldTheDeadline", Flood::reconnecting, "GET /?" + std::string(100, 'a'), Browser::none,
     End::deadline},
    {"ReconnectingStrayRequestsHoldTheDeadline", Flood::reconnecting, wholeStrayRequest, Browser::none,
     End::deadline},
    {"ReconnectingStrayBytesHoldACancel", Flood::reconnecting, "x", Browser::none, End::cancel},
    {"ReconnectingStrayRequestsHoldACancel", Flood::reconnecting, wholeStrayRequest, Browser::none, End::cancel},
};

class VornLoopbackFloodTest : public ::testing::TestWithParam<FloodCase> {
protected:
    void SetUp() override { m_listener = VornLoopbackHTTP::bindEphemeralLoopback(); }

    std::future<VornLoopbackCallbackHit> serve(std::chrono::milliseconds timeout, std::function<void()> afterAccept)
    {
        return std::async(std::launch::async, [this, timeout, afterAccept = std::move(afterAccept)] {
            return VornLoopbackHTTP::blockingAcceptLoop(m_listener.fd.get(), "s", timeout, m_cancel, afterAccept);
        });
    }
    std::uint16_t port() const { return m_listener.port; }

    VornLoopbackHTTP::Listener m_listener;
    VornLoopbackCancelSignal m_cancel;
};

TEST_P(VornLoopbackFloodTest, TheCallbackGetsThroughAndTheWaitEndsOnTime)
{
    const FloodCase& c = GetParam();
    std::unique_ptr<ReconnectingFlood> reconnecting;
    std::function<void()> afterAccept;
    if (c.flood == Flood::reconnecting) {
        reconnecting = std::make_unique<ReconnectingFlood>(port(), c.sends, c.end == End::cancel ? &m_cancel : nullptr);
        afterAccept = [flood = reconnecting.get()] { flood->onAccepted(); };
    }
    const auto started = FloodClock::now();
    auto result = serve(c.end == End::deadline ? 1s : 20s, afterAccept);

    VornFileDescriptor browser;
    std::size_t sent = 0;
    const auto sendBrowserUpTo = [&](std::size_t end) {
        sendPart(browser, std::string_view(browserRequest).substr(sent, end - sent));
        sent = end;
    };
    if (c.browser == Browser::lateBytes || c.browser == Browser::inPiecesFloodLate) {
        browser = connectLoopback(port());
        ASSERT_TRUE(browser.isOpen());
        if (c.browser == Browser::inPiecesFloodLate) {
            sendBrowserUpTo(browserPieceEnds[0]);
        }
        awaitServerCaughtUp(port());
        if (c.browser == Browser::lateBytes) {
            std::this_thread::sleep_for(30ms); // the browser is held up between its connect and its bytes
        }
    }

    std::vector<VornFileDescriptor> held;
    std::unique_ptr<StreamingFlood> streaming;
    switch (c.flood) {
    case Flood::held:
        for (int i = 0; i < heldFloodSize; ++i) {
            held.push_back(connectLoopback(port()));
            sendPart(held.back(), c.sends);
        }
        awaitServerCaughtUp(port());
        break;
    case Flood::streaming:
        streaming = std::make_unique<StreamingFlood>(port(), c.sends);
        streaming->awaitMore(100);
        break;
    case Flood::reconnecting:
        for (int i = 0; i < 5000 && reconnecting->accepted() < 64 && c.browser != Browser::none; ++i) {
            std::this_thread::sleep_for(1ms);
        }
        break;
    }

    // The rest of the request; a piece follows once the server has seen the one before, or under a streaming flood
    // after 150 ms and twice as many new connections as the server reads at once.
    const auto betweenPieces = [&] {
        if (streaming) {
            std::this_thread::sleep_for(150ms);
            streaming->awaitMore(2 * static_cast<int>(VornLoopbackHTTP::maximumReadingConnections));
        } else {
            awaitServerCaughtUp(port());
        }
    };
    switch (c.browser) {
    case Browser::whole:
        browser = connectLoopback(port());
        sendBrowserUpTo(browserRequest.size());
        break;
    case Browser::inPieces:
        browser = connectLoopback(port());
        sendBrowserUpTo(browserPieceEnds[0]);
        [[fallthrough]];
    case Browser::inPiecesFloodLate:
        betweenPieces();
        sendBrowserUpTo(browserPieceEnds[1]);
        betweenPieces();
        sendBrowserUpTo(browserRequest.size());
        break;
    case Browser::lateBytes:
        sendBrowserUpTo(browserRequest.size());
        break;
    case Browser::none:
        break;
    }

    try {
        const VornLoopbackCallbackHit hit = result.get();
        EXPECT_EQ(c.end, End::served) << "the wait ended with a callback";
        EXPECT_EQ(hit.code, "real");
        if (reconnecting) {
            EXPECT_FALSE(reconnecting->ranOut()) << "the callback was served only once the flood ended";
        }
    } catch (const VornCreditsError& error) {
        const auto ended = FloodClock::now();
        switch (c.end) {
        case End::served:
            ADD_FAILURE() << "the callback was dropped: " << error.what();
            break;
        case End::deadline:
            EXPECT_EQ(error.kind(), VornCreditsError::Kind::signInTimedOut) << error.what();
            EXPECT_LT(ended - started, 3s) << "a wait of 1 s";
            break;
        case End::cancel:
            EXPECT_EQ(error.kind(), VornCreditsError::Kind::signInCancelled) << error.what();
            EXPECT_LT(ended - reconnecting->cancelledAt(), 1500ms);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, VornLoopbackFloodTest, ::testing::ValuesIn(floodCases),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

} // namespace
