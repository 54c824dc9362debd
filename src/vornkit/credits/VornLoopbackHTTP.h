#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/credits/VornCreditsError.h"
#include "vornkit/credits/VornLoopbackCallbackHit.h"
#include "vornkit/credits/VornLoopbackCancelSignal.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/language/VornLanguage.h"

// The one-shot HTTP server on 127.0.0.1 that receives the browser's return from the portal.
namespace VornLoopbackHTTP {

// A request line is looked for within this many bytes.
inline constexpr std::size_t maximumRequestBytes = 8192;
// A connection has this long, in all, to send its request line; a write waits at most this long. The system holds
// a new connection back from the server for as long, until its first bytes arrive.
inline constexpr int connectionTimeoutSeconds = 5;
// Connections that have sent part of a request, read at the same time; one more drops the one furthest from the
// line a browser sends here, "GET /?…" (the newest of equals).
inline constexpr std::size_t maximumReadingConnections = 32;
// Connections that have sent nothing yet; one more drops the one silent longest.
inline constexpr std::size_t maximumSilentConnections = 32;
// Connections accepted in one pass of the loop, before it looks at the deadline and the cancel signal again.
inline constexpr std::size_t maximumAcceptsPerPass = 32;

struct Listener {
    VornFileDescriptor fd;
    std::uint16_t port = 0;
};

// A listening socket on 127.0.0.1 at a port the system picks; throws VornCreditsError(signInFailed).
[[nodiscard]] Listener bindEphemeralLoopback();

// The request target of the first request line in `bytes` (text up to the first CR LF, or all of it); nothing
// when the bytes are not UTF-8 or the line has fewer than two words.
[[nodiscard]] std::optional<std::string> requestTarget(std::string_view bytes);
// What the bytes read so far settle of the request target. `lineEnded`: no more bytes will come (the peer closed or
// maximumRequestBytes are read). Then, or once the bytes hold a CR LF and are all UTF-8, the target is
// requestTarget's; before that it is settled once a blank or a CR LF closes it, as no later byte can change it
// (later bytes are then not checked for UTF-8).
struct TargetReading {
    bool settled = false;
    std::optional<std::string> target; // when settled: nothing for a request that gets no answer
};
[[nodiscard]] TargetReading readTarget(std::string_view bytes, bool lineEnded);
// Reads up to the first CR LF (at most maximumRequestBytes) and returns its target.
[[nodiscard]] std::optional<std::string> readRequestTarget(int fd);
// Writes all of `text`, stopping quietly on an error.
void writeRawResponse(int fd, std::string_view text);

// "&", "<", ">" and '"' as entities, in that order.
[[nodiscard]] std::string escapeHTML(std::string_view text);
// A complete HTTP response carrying the result page.
[[nodiscard]] std::string htmlResponse(int status, std::string_view colour, std::string_view title,
                                       std::string_view message);
[[nodiscard]] std::string noContentResponse();
[[nodiscard]] std::string redeemFailedResponse(VornLanguage language);
[[nodiscard]] std::string signedInResponse(VornLanguage language);

// What to do with one request target.
struct Decision {
    enum class Action {
        answerAndWait, // send `response`, close, keep waiting
        answerAndFail, // send `response`, close, end the sign-in with `error`
        accept,        // `code` is the authorization code; the connection stays open
    };
    Action action = Action::answerAndWait;
    std::string response;
    std::optional<VornCreditsError> error;
    std::string code;
};
// Judges a callback. Only a request whose "state" equals `expectedState` is accepted; a missing, empty or different
// state ends the sign-in. A request without a code, a stray "/favicon.ico" or "/robots.txt", or a target that is
// no URL path is answered and the wait goes on.
[[nodiscard]] Decision decide(std::string_view target, std::string_view expectedState, VornLanguage language);

// Serves the listening socket until one callback is accepted (returned), the sign-in fails (VornCreditsError:
// signInFailed, signInTimedOut, signInCancelled), the timeout passes (at least one second) or `cancel` fires.
// Open connections are read side by side and each pass accepts a bounded number, so the deadline and a cancel
// hold however the clients behave.
[[nodiscard]] VornLoopbackCallbackHit blockingAcceptLoop(int listenFD, std::string_view expectedState,
                                                         std::chrono::milliseconds timeout,
                                                         VornLoopbackCancelSignal& cancel);
// The same, calling `afterAccept` on the loop's thread after each accepted connection has been read once: tests
// make events happen at exact points of the loop.
[[nodiscard]] VornLoopbackCallbackHit blockingAcceptLoop(int listenFD, std::string_view expectedState,
                                                         std::chrono::milliseconds timeout,
                                                         VornLoopbackCancelSignal& cancel,
                                                         const std::function<void()>& afterAccept);

} // namespace VornLoopbackHTTP
