#include "vornkit/credits/VornLoopbackHTTP.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/language/VornText.h"
#include "vornkit/net/VornURL.h"

namespace VornLoopbackHTTP {

namespace {

bool isUTF8(std::string_view bytes)
{
    // Plain text keeps the length of valid UTF-8 (a control becomes one blank) and drops invalid bytes.
    return vornCreditsPlainText(bytes, bytes.size()).size() == bytes.size();
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

void setSocketTimeouts(int fd)
{
    timeval timeout{};
    timeout.tv_sec = connectionTimeoutSeconds;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

std::string invalidRequestResponse(VornLanguage language)
{
    return htmlResponse(400, "#ff647c", vornText("Invalid request", "Geçersiz istek", language),
                        vornText("You can close this tab and try again.",
                                 "Bu sekmeyi kapatıp yeniden deneyebilirsiniz.", language));
}

} // namespace

Listener bindEphemeralLoopback()
{
    VornFileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.isOpen()) {
        throw VornCreditsError::signInFailed(
            vornText("Could not open local loopback socket.", "Yerel bağlantı soketi açılamadı."));
    }
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw VornCreditsError::signInFailed(
            vornText("Could not bind loopback callback port.", "Yerel geri çağrı portu bağlanamadı."));
    }
    // A connection waits in the system until its first bytes arrive: the server never judges one that could not
    // have sent anything yet, and connections that stay silent do not take its time.
    const int deferSeconds = connectionTimeoutSeconds;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
    // A flood of connections must not fill the queue before the browser's is accepted: the queue takes what the
    // system allows, and the loop accepts many of those waiting each time round.
    if (::listen(fd.get(), SOMAXCONN) != 0) {
        throw VornCreditsError::signInFailed(
            vornText("Could not listen on loopback callback port.", "Yerel geri çağrı portu dinlenemedi."));
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0 || ntohs(bound.sin_port) == 0) {
        throw VornCreditsError::signInFailed(
            vornText("Could not determine assigned loopback port.", "Atanan yerel port okunamadı."));
    }
    Listener listener;
    listener.port = ntohs(bound.sin_port);
    listener.fd = std::move(fd);
    return listener;
}

std::optional<std::string> requestTarget(std::string_view bytes)
{
    if (!isUTF8(bytes)) {
        return std::nullopt;
    }
    const auto end = bytes.find("\r\n");
    const std::string_view line = end == std::string_view::npos ? bytes : bytes.substr(0, end);
    std::size_t position = 0;
    int word = 0;
    while (position < line.size()) {
        const auto start = line.find_first_not_of(' ', position);
        if (start == std::string_view::npos) {
            break;
        }
        const auto stop = std::min(line.find(' ', start), line.size());
        if (++word == 2) {
            return std::string(line.substr(start, stop - start));
        }
        position = stop;
    }
    return std::nullopt;
}

TargetReading readTarget(std::string_view bytes, bool lineEnded)
{
    const auto lineEnd = bytes.find("\r\n");
    if (lineEnded || (lineEnd != std::string_view::npos && isUTF8(bytes))) {
        return {true, requestTarget(bytes)};
    }
    // The line that ends at a CR LF begins with these bytes: its second word is known once a blank or the CR LF
    // closes it, and a line that ended with fewer words has none.
    const std::string_view line = lineEnd == std::string_view::npos ? bytes : bytes.substr(0, lineEnd);
    std::size_t position = 0;
    for (int word = 1;; ++word) {
        const auto start = line.find_first_not_of(' ', position);
        auto stop = start == std::string_view::npos ? start : line.find(' ', start);
        if (stop == std::string_view::npos && start != std::string_view::npos && lineEnd != std::string_view::npos) {
            stop = line.size();
        }
        if (stop == std::string_view::npos) {
            return lineEnd == std::string_view::npos ? TargetReading{} : TargetReading{true, std::nullopt};
        }
        if (word == 2) {
            if (!isUTF8(line.substr(0, stop))) {
                return {true, std::nullopt};
            }
            return {true, std::string(line.substr(start, stop - start))};
        }
        position = stop;
    }
}

std::optional<std::string> readRequestTarget(int fd)
{
    std::string buffer;
    char chunk[maximumRequestBytes];
    while (buffer.size() < maximumRequestBytes) {
        const ssize_t n = ::recv(fd, chunk, maximumRequestBytes - buffer.size(), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        if (buffer.find("\r\n") != std::string::npos) {
            break;
        }
    }
    return requestTarget(buffer);
}

void writeRawResponse(int fd, std::string_view text)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

std::string escapeHTML(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string htmlResponse(int status, std::string_view colour, std::string_view title, std::string_view message)
{
    const std::string escapedTitle = escapeHTML(title);
    std::string body = "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>" + escapedTitle +
                       "</title></head>\n"
                       "<body style=\"font-family:-apple-system,BlinkMacSystemFont,system-ui,sans-serif;"
                       "background:#0d0e1a;color:#f8fafc;padding:48px;text-align:center;line-height:1.5\">\n"
                       "<div style=\"max-width:460px;margin:0 auto;padding:28px;border-radius:16px;"
                       "background:rgba(255,255,255,0.06);border:1px solid rgba(255,255,255,0.14)\">\n"
                       "<h2 style=\"color:" +
                       std::string(colour) + ";margin:0 0 12px 0\">" + escapedTitle +
                       "</h2>\n<p style=\"color:rgba(255,255,255,0.78);margin:0\">" + escapeHTML(message) +
                       "</p>\n</div>\n</body>\n</html>";
    const std::string reason = status == 200 ? "OK" : "Bad Request";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string noContentResponse() { return "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"; }

std::string redeemFailedResponse(VornLanguage language)
{
    return htmlResponse(400, "#ff647c",
                        vornText("Connection code expired or invalid", "Bağlantı kodu geçersiz veya süresi doldu", language),
                        vornText("Please return to your ZarquelOn app and click Connect again.",
                                 "Lütfen ZarquelOn uygulamanıza dönüp yeniden Bağlan düğmesine tıklayın.", language));
}

std::string signedInResponse(VornLanguage language)
{
    return htmlResponse(200, "#3ee6a8",
                        vornText("✓ ZarquelOn Account Connected", "✓ ZarquelOn Hesabı Bağlandı", language),
                        vornText("Your shared credits are ready across all ZarquelOn apps. You can close this browser tab.",
                                 "Ortak kredileriniz tüm ZarquelOn uygulamalarında kullanıma hazır. Bu tarayıcı sekmesini "
                                 "kapatabilirsiniz.",
                                 language));
}

Decision decide(std::string_view target, std::string_view expectedState, VornLanguage language)
{
    Decision decision;
    // Only an origin-form target: anything else could change what the URL's host means.
    std::optional<VornURL> url;
    if (!target.empty() && target.front() == '/') {
        url = VornURL::parse("http://127.0.0.1" + std::string(target));
    }
    if (!url || url->host != "127.0.0.1" || url->port) {
        decision.response = invalidRequestResponse(language);
        return decision;
    }
    if (url->path == "/favicon.ico" || url->path == "/robots.txt") {
        decision.response = noContentResponse();
        return decision;
    }
    std::map<std::string, std::string> items;
    for (const auto& item : url->queryItems) {
        if (item.value) {
            items[item.name] = *item.value;
        }
    }
    const auto errorIt = items.find("error");
    if (errorIt != items.end() && !errorIt->second.empty()) {
        const auto descriptionIt = items.find("error_description");
        const std::string text =
            vornCreditsPlainText(descriptionIt != items.end() ? descriptionIt->second : errorIt->second);
        decision.action = Decision::Action::answerAndFail;
        decision.response = htmlResponse(400, "#ff647c", vornText("Connection declined", "Bağlantı reddedildi", language), text);
        decision.error = VornCreditsError::signInFailed(text);
        return decision;
    }
    const std::string code = VornAIText::trimmed(items.count("code") != 0 ? items["code"] : std::string());
    const std::string state = VornAIText::trimmed(items.count("state") != 0 ? items["state"] : std::string());
    if (code.empty()) {
        decision.response = htmlResponse(
            400, "#ffb84d", vornText("Missing authorization code", "Yetkilendirme kodu eksik", language),
            vornText("You can close this tab and try connecting again.",
                     "Bu sekmeyi kapatıp yeniden bağlanmayı deneyebilirsiniz.", language));
        return decision;
    }
    if (state.empty() || !constantTimeEquals(state, expectedState)) {
        decision.action = Decision::Action::answerAndFail;
        decision.response = htmlResponse(
            400, "#ff647c", vornText("Connection verification failed", "Bağlantı doğrulanamadı", language),
            vornText("Security state mismatch. Please close this tab and try again.",
                     "Güvenlik durumu uyuşmadı. Bu sekmeyi kapatıp yeniden deneyebilirsiniz.", language));
        decision.error = VornCreditsError::signInFailed(vornText("OAuth state mismatch during loopback sign-in.",
                                                                 "Geri çağrı güvenlik doğrulaması başarısız oldu.", language));
        return decision;
    }
    decision.action = Decision::Action::accept;
    decision.code = code;
    return decision;
}

namespace {

// One accepted connection whose request target is not settled yet.
struct PendingConnection {
    VornFileDescriptor fd;
    std::string buffer;
    std::chrono::steady_clock::time_point deadline;
    std::uint64_t serial = 0; // the order of acceptance
    bool ended = false;       // the peer closed or the read failed
};

bool isLineEnded(const PendingConnection& connection)
{
    return connection.ended || connection.buffer.size() >= maximumRequestBytes;
}

bool isSettled(const PendingConnection& connection)
{
    return readTarget(connection.buffer, isLineEnded(connection)).settled;
}

// Reads what the socket holds without waiting, up to the point where the target is settled.
void readAvailable(PendingConnection& connection)
{
    char chunk[maximumRequestBytes];
    while (!isSettled(connection)) {
        const ssize_t n = ::recv(connection.fd.get(), chunk, maximumRequestBytes - connection.buffer.size(), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (n <= 0) {
            connection.ended = true;
            return;
        }
        connection.buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// The portal sends the browser to the redirect address, which has no path, so its request line begins this way.
constexpr std::string_view callbackStart = "GET /?";

// How far a connection has got towards the line a browser sends here: -1 for bytes that do not begin that way (it
// cannot be the callback), 0 within "GET /?", 1 past it. Bytes within a part do not count: anyone can send more of
// them than a browser has sent so far.
int requestStage(std::string_view sent)
{
    const std::size_t compared = std::min(sent.size(), callbackStart.size());
    if (sent.substr(0, compared) != callbackStart.substr(0, compared)) {
        return -1;
    }
    return sent.size() < callbackStart.size() ? 0 : 1;
}

// Makes room when more are open than are read at once; none of them has a settled target. A connection that has
// sent nothing competes only with others that have sent nothing, the one silent longest going first: the system
// hands over a connection once its first bytes have arrived, so a browser's request is not judged before it could
// have been sent, and a flood that has sent something cannot push it out. Of the others the one furthest from a
// browser's request goes (one that cannot be the callback first), the newest of equals: a flood is what arrives
// after the browser, so however fast its connections come and whatever start of a line they send, a browser that
// has begun its request stays unless as many connections got as far before it did.
void makeRoom(std::vector<PendingConnection>& connections)
{
    const auto isSilent = [](const PendingConnection& c) { return c.buffer.empty(); };
    auto silent = static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), isSilent));
    for (; silent > maximumSilentConnections; --silent) {
        connections.erase(std::find_if(connections.begin(), connections.end(), isSilent)); // in order of acceptance
    }
    auto reading = connections.size() - silent;
    for (; reading > maximumReadingConnections; --reading) {
        const auto rank = [](const PendingConnection& c) {
            return std::pair(requestStage(c.buffer), std::numeric_limits<std::uint64_t>::max() - c.serial);
        };
        auto furthestBehind = connections.end();
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            if (!isSilent(*it) && (furthestBehind == connections.end() || rank(*it) < rank(*furthestBehind))) {
                furthestBehind = it;
            }
        }
        connections.erase(furthestBehind);
    }
}

// Failures of one connection that accept reports: the next one is taken as if nothing had happened.
bool isFailureOfOneConnection(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

// The accepted callback's connection goes back to blocking writes under the send timeout.
void makeBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    setSocketTimeouts(fd);
}

} // namespace

VornLoopbackCallbackHit blockingAcceptLoop(int listenFD, std::string_view expectedState,
                                           std::chrono::milliseconds timeout, VornLoopbackCancelSignal& cancel)
{
    return blockingAcceptLoop(listenFD, expectedState, timeout, cancel, {});
}

VornLoopbackCallbackHit blockingAcceptLoop(int listenFD, std::string_view expectedState,
                                           std::chrono::milliseconds timeout, VornLoopbackCancelSignal& cancel,
                                           const std::function<void()>& afterAccept)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(1000));
    const VornLanguage language = VornLanguages::current();
    if (cancel.isCancelled()) {
        throw VornCreditsError::signInCancelled();
    }
    // Every connection is read beside the others, each within its own deadline, and each pass accepts a bounded
    // number, so neither a slow client, nor a crowd of idle ones, nor clients that reconnect as fast as they are
    // served hold back the browser's callback or the end of the wait.
    std::vector<PendingConnection> connections;
    std::vector<PendingConnection> settled;
    std::uint64_t accepted = 0;
    std::vector<pollfd> fds;
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) {
            throw VornCreditsError::signInTimedOut();
        }
        std::erase_if(connections, [&](const PendingConnection& c) { return c.deadline <= now; });
        auto wake = deadline;
        for (const auto& connection : connections) {
            wake = std::min(wake, connection.deadline);
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - now);

        fds.clear();
        fds.push_back({listenFD, POLLIN, 0});
        const int cancelFD = cancel.readFD();
        fds.push_back({cancelFD, POLLIN, 0}); // a negative descriptor is skipped by poll
        for (const auto& connection : connections) {
            fds.push_back({connection.fd.get(), POLLIN, 0});
        }
        const int wait = static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, 60000));
        const int ready = ::poll(fds.data(), fds.size(), wait);
        if (ready < 0) {
            if (errno != EINTR) {
                throw VornCreditsError::signInFailed("Loopback poll error (" + std::to_string(errno) + ").");
            }
            continue;
        }
        if (cancel.isCancelled() || (cancelFD >= 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0)) {
            throw VornCreditsError::signInCancelled();
        }
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (fds[i + 2].revents != 0) {
                readAvailable(connections[i]);
            }
        }
        if ((fds[0].revents & POLLIN) != 0) {
            for (std::size_t taken = 0; taken < maximumAcceptsPerPass; ++taken) {
                VornFileDescriptor client(::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
                if (!client.isOpen()) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK) {
                        break;
                    }
                    if (!isFailureOfOneConnection(errno)) {
                        throw VornCreditsError::signInFailed("Loopback accept error (" + std::to_string(errno) + ").");
                    }
                    continue;
                }
                const auto connectionDeadline = Clock::now() + std::chrono::seconds(connectionTimeoutSeconds);
                connections.push_back({std::move(client), {}, connectionDeadline, ++accepted});
                readAvailable(connections.back());
                if (afterAccept) {
                    afterAccept();
                }
            }
        }
        // Settled requests are answered once room is made among the rest, in the order they came.
        settled.clear();
        for (auto it = connections.begin(); it != connections.end();) {
            if (isSettled(*it)) {
                settled.push_back(std::move(*it));
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
        makeRoom(connections);
        for (PendingConnection& connection : settled) {
            const auto target = readTarget(connection.buffer, isLineEnded(connection)).target;
            if (!target) {
                connection.fd.reset();
                continue;
            }
            Decision decision = decide(*target, expectedState, language);
            if (decision.action == Decision::Action::accept) {
                makeBlocking(connection.fd.get());
                return VornLoopbackCallbackHit{std::move(decision.code), std::move(connection.fd)};
            }
            writeRawResponse(connection.fd.get(), decision.response);
            connection.fd.reset();
            if (decision.action == Decision::Action::answerAndFail) {
                throw *decision.error;
            }
        }
        if (cancel.isCancelled()) {
            throw VornCreditsError::signInCancelled();
        }
    }
}

} // namespace VornLoopbackHTTP
