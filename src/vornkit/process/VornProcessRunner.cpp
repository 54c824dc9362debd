#include "vornkit/process/VornProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/process/VornBrokenPipeGuard.h"
#include "vornkit/process/VornChildLaunch.h"
#include "vornkit/process/VornChildPlumbing.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessError.h"
#include "vornkit/process/VornWaitStatus.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/utilities/VornUtf8.h"

namespace VornProcessRunner {
namespace {

constexpr std::size_t terminalScreenBytes = 4096;
// How often a run with a cancellation, or a run waiting on a child without pipes, looks again.
constexpr int pollIntervalMilliseconds = 25;

[[noreturn]] void throwSystemError(int code, const std::string& what)
{
    throw std::system_error(code, std::generic_category(), what);
}

void makeNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        throwSystemError(errno, "cannot prepare a pipe for the child");
    }
}

// Ignores the keyboard's signals here while a foreground child runs, as a shell does, so Ctrl-C ends the child
// and we still see how it ended; the previous actions come back after.
class KeyboardSignalsIgnored {
public:
    KeyboardSignalsIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &m_interrupt);
        ::sigaction(SIGQUIT, &ignore, &m_quit);
    }
    ~KeyboardSignalsIgnored()
    {
        ::sigaction(SIGINT, &m_interrupt, nullptr);
        ::sigaction(SIGQUIT, &m_quit, nullptr);
    }
    KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
    KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

private:
    struct sigaction m_interrupt {};
    struct sigaction m_quit {};
};

// Reaps the child on every path; on an early exit (an exception) the child is killed first.
class ChildGuard {
public:
    ChildGuard(pid_t pid, bool leadsGroup, VornProcessCancellation* cancellation)
        : m_pid(pid), m_leadsGroup(leadsGroup), m_cancellation(cancellation)
    {
    }
    ~ChildGuard()
    {
        if (!m_reaped) {
            signal(SIGKILL);
            reap();
        }
    }

    // Until the child is reaped its process id, and so its group's, cannot be reused.
    void signal(int number) const noexcept { ::kill(m_leadsGroup ? -m_pid : m_pid, number); }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    // The wait status. The cancellation lets go of the process id before it can be recycled.
    int reap() noexcept
    {
        if (m_cancellation != nullptr) {
            m_cancellation->detach(m_pid);
        }
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
        return status;
    }

    // Whether the child has ended, without reaping it.
    [[nodiscard]] bool hasExited() const noexcept
    {
        siginfo_t info {};
        info.si_pid = 0;
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }

private:
    pid_t m_pid;
    bool m_leadsGroup;
    VornProcessCancellation* m_cancellation;
    bool m_reaped = false;
};

// Hands output text to the callback, holding back a UTF-8 sequence that a read cut in two.
class TextForwarder {
public:
    using Callback = std::function<void(VornOutputStream, std::string_view)>;
    TextForwarder(const Callback& callback, VornOutputStream stream) : m_callback(callback), m_stream(stream) {}

    void feed(std::string_view bytes)
    {
        if (!m_callback) {
            return;
        }
        m_carry.append(bytes);
        const std::size_t held = VornUtf8::incompleteTailLength(m_carry);
        const std::string_view whole(m_carry.data(), m_carry.size() - held);
        if (!whole.empty()) {
            m_callback(m_stream, VornUtf8::isValid(whole) ? std::string(whole) : VornUtf8::repaired(whole));
        }
        m_carry.erase(0, m_carry.size() - held);
    }

    // End of the stream: an unfinished sequence is reported as U+FFFD.
    void finish()
    {
        if (m_callback && !m_carry.empty()) {
            m_callback(m_stream, VornUtf8::repaired(m_carry));
        }
        m_carry.clear();
    }

private:
    const Callback& m_callback;
    VornOutputStream m_stream;
    std::string m_carry;
};

void appendBounded(std::vector<std::uint8_t>& buffer, std::string_view bytes, bool bounded)
{
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    if (bounded && buffer.size() > tailLimitBytes) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(buffer.size() - tailLimitBytes));
    }
}

struct OutputStream {
    VornFileDescriptor fd;
    std::vector<std::uint8_t>* buffer;
    bool bounded;
    TextForwarder forwarder;
};

// Reads what is available; closes the stream at end of file or on a read error.
void drain(OutputStream& stream, std::vector<char>& scratch)
{
    while (stream.fd.isOpen()) {
        const ssize_t count = ::read(stream.fd.get(), scratch.data(), scratch.size());
        if (count > 0) {
            const std::string_view bytes(scratch.data(), static_cast<std::size_t>(count));
            appendBounded(*stream.buffer, bytes, stream.bounded);
            stream.forwarder.feed(bytes);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        stream.fd.reset();
        stream.forwarder.finish();
    }
}

// Writes what the pipe takes now. Returns false when the input is finished (all written, or the child is
// no longer reading).
bool feedInput(const VornFileDescriptor& fd, std::span<const std::uint8_t>& rest)
{
    while (!rest.empty()) {
        const ssize_t count = ::write(fd.get(), rest.data(), rest.size());
        if (count > 0) {
            rest = rest.subspan(static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        return false; // EPIPE or another failure: the child gets no more input
    }
    return false;
}

int openPidDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Reads what the terminal shows; at a prompt types the next answer, or ends the child when the answers are
// used up (an unexpected question: a mismatch, an overwrite). Closes the terminal once the child's side is
// gone (EIO).
void answerPrompts(VornChildPlumbing::Terminal& terminal, const VornTerminalAnswers& answers, std::string& screen, int& answered,
                   const ChildGuard& child, std::vector<char>& scratch)
{
    const ssize_t count = ::read(terminal.master.get(), scratch.data(), scratch.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        terminal.master.reset();
        return;
    }
    screen.append(scratch.data(), static_cast<std::size_t>(count));
    if (screen.size() > terminalScreenBytes) {
        screen.erase(0, screen.size() - terminalScreenBytes);
    }
    if (!screen.ends_with(": ")) {
        return;
    }
    vornSecureWipe(screen.data(), screen.size());
    screen.clear();
    if (answered >= answers.count) {
        child.signal(SIGKILL);
        return;
    }
    ++answered;
    VornSecureBuffer line(answers.answer.view());
    line.push_back('\n');
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::write(terminal.master.get(), line.data() + sent, line.size() - sent);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
}

// One started child watched until it has ended and its streams are done with: its output read, its input fed, its
// prompts answered, a cancellation turned into SIGTERM and, after the grace period, SIGKILL.
class ChildWatch {
public:
    ChildWatch(const VornProcessRequest& request, VornChildPlumbing& streams, ChildGuard& child, pid_t pid,
               VornProcessResult& result)
        : m_request(request)
        , m_cancellation(request.cancellation.get())
        , m_child(child)
        , m_terminal(streams.terminal)
        , m_inputWrite(streams.inputWrite)
        , m_out {std::move(streams.outputRead), &result.standardOutput, !request.captureFullStdout,
                 TextForwarder(request.onOutput, VornOutputStream::standardOutput)}
        , m_err {std::move(streams.errorRead), &result.standardError, true,
                 TextForwarder(request.onOutput, VornOutputStream::standardError)}
        , m_exitWatch(openPidDescriptor(pid))
        , m_scratch(readChunkBytes)
    {
        if (streams.captured) {
            makeNonBlocking(m_out.fd.get());
            makeNonBlocking(m_err.fd.get());
        }
        if (streams.feedsInput) {
            m_pendingInput = *request.standardInput;
            makeNonBlocking(m_inputWrite.get());
            m_brokenPipeGuard.emplace();
            if (!feedInput(m_inputWrite, m_pendingInput)) {
                m_inputWrite.reset();
            }
        }
    }
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;
    ~ChildWatch() { vornSecureWipe(m_screen.data(), m_screen.size()); }

    void untilDone()
    {
        while (!settled(std::chrono::steady_clock::now())) {
            waitAndServe();
        }
    }

private:
    // Acts on a cancel and on the child's end; true once nothing is left to wait for.
    bool settled(std::chrono::steady_clock::time_point now)
    {
        m_exited = m_exited || m_child.hasExited();
        // The cancellation may already have ended the child: a cancel is acted on whether or not it still runs.
        if (m_cancellation != nullptr && !m_cancelSeen && m_cancellation->isCancelled()) {
            m_cancelSeen = true;
            m_cancelTime = now;
            m_child.signal(SIGTERM);
        }
        if (!m_exited) {
            if (m_cancelSeen && !m_killed && now - m_cancelTime >= m_request.terminationGracePeriod) {
                m_killed = true;
                m_child.signal(SIGKILL);
            }
            return false;
        }
        m_inputWrite.reset();
        if (!m_exitTime) {
            m_exitTime = now;
        }
        const bool streamsOpen = m_out.fd.isOpen() || m_err.fd.isOpen() || (m_terminal && m_terminal->master.isOpen());
        if (!streamsOpen || m_cancelSeen) {
            return true; // after a cancel the output is discarded anyway; a grandchild may hold the pipes for ever
        }
        if (m_request.outputGraceAfterExit && now - *m_exitTime >= *m_request.outputGraceAfterExit) {
            // What the child wrote is in the pipes by now; whoever else holds them is not waited for.
            for (OutputStream* stream : {&m_out, &m_err}) {
                drain(*stream, m_scratch);
                if (stream->fd.isOpen()) {
                    stream->fd.reset();
                    stream->forwarder.finish();
                }
            }
            return true;
        }
        return false;
    }

    // Waits until a stream is ready, the child ends or it is time to look again, and serves what is ready.
    void waitAndServe()
    {
        std::array<pollfd, 5> fds {};
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            fds[count++] = pollfd {fd, events, 0};
        };
        if (m_out.fd.isOpen()) {
            watch(m_out.fd.get(), POLLIN);
        }
        if (m_err.fd.isOpen()) {
            watch(m_err.fd.get(), POLLIN);
        }
        if (m_terminal && m_terminal->master.isOpen()) {
            watch(m_terminal->master.get(), POLLIN);
        }
        if (m_inputWrite.isOpen()) {
            watch(m_inputWrite.get(), POLLOUT);
        }
        if (m_exitWatch.isOpen() && !m_exited) {
            watch(m_exitWatch.get(), POLLIN);
        }
        const bool blindToExit = !m_exitWatch.isOpen() && !m_out.fd.isOpen() && !m_err.fd.isOpen();
        const bool graceRunning = m_exited && m_request.outputGraceAfterExit.has_value();
        const int timeout = (m_cancellation != nullptr || blindToExit || graceRunning) ? pollIntervalMilliseconds : -1;
        if (::poll(fds.data(), count, timeout) < 0 && errno != EINTR) {
            throwSystemError(errno, "cannot wait for the child's output");
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == m_out.fd.get()) {
                drain(m_out, m_scratch);
            } else if (fds[i].fd == m_err.fd.get()) {
                drain(m_err, m_scratch);
            } else if (m_terminal && fds[i].fd == m_terminal->master.get()) {
                answerPrompts(*m_terminal, *m_request.terminal, m_screen, m_answered, m_child, m_scratch);
            } else if (fds[i].fd == m_inputWrite.get()) {
                if ((fds[i].revents & POLLOUT) == 0 || !feedInput(m_inputWrite, m_pendingInput)) {
                    m_inputWrite.reset();
                }
            }
        }
    }

    const VornProcessRequest& m_request;
    VornProcessCancellation* m_cancellation;
    ChildGuard& m_child;
    std::optional<VornChildPlumbing::Terminal>& m_terminal;
    VornFileDescriptor& m_inputWrite;
    std::span<const std::uint8_t> m_pendingInput;
    std::optional<VornBrokenPipeGuard> m_brokenPipeGuard;
    OutputStream m_out;
    OutputStream m_err;
    VornFileDescriptor m_exitWatch;
    std::vector<char> m_scratch;
    std::string m_screen;
    int m_answered = 0;
    bool m_exited = false;
    bool m_cancelSeen = false;
    bool m_killed = false;
    std::chrono::steady_clock::time_point m_cancelTime;
    std::optional<std::chrono::steady_clock::time_point> m_exitTime;
};

} // namespace

VornProcessResult run(const VornProcessRequest& request)
{
    VornProcessCancellation* cancellation = request.cancellation.get();
    if (cancellation != nullptr && cancellation->isCancelled()) {
        throw VornProcessError::cancelled();
    }

    VornChildLaunch launch(request);
    if (request.terminal.has_value() &&
        request.terminal->answer.view().find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw std::invalid_argument("a terminal answer cannot hold CR, LF or NUL");
    }
    VornChildPlumbing streams(request, launch.settings());
    const bool leadsGroup = request.grouping != VornProcessGrouping::foreground || streams.terminal.has_value();
    launch.finish(streams.terminal.has_value() ? VornProcessGrouping::newSession : request.grouping);

    std::optional<KeyboardSignalsIgnored> keyboardSignals;
    if (!leadsGroup) {
        keyboardSignals.emplace();
    }
    const pid_t pid = launch.spawn();
    ChildGuard child(pid, leadsGroup, cancellation);
    launch.dropEnvironment();
    streams.inputRead.reset();
    streams.outputWrite.reset();
    streams.errorWrite.reset();
    if (cancellation != nullptr) {
        cancellation->attach(pid, leadsGroup);
    }

    VornProcessResult result;
    {
        ChildWatch watch(request, streams, child, pid, result);
        watch.untilDone();
    }
    const int status = child.reap();
    if (cancellation != nullptr && cancellation->isCancelled()) {
        throw VornProcessError::cancelled();
    }
    result.exitCode = VornWaitStatus::exitCode(status);
    return result;
}

void startDetached(const VornProcessRequest& request)
{
    if (request.standardInput.has_value() || request.terminal.has_value() || request.onOutput ||
        request.cancellation) {
        throw std::invalid_argument("a detached program gets no input, terminal, output reader or cancellation");
    }
    VornChildLaunch launch(request);
    VornSpawnSettings& settings = launch.settings();
    settings.open(0, "/dev/null", O_RDONLY);
    if (request.streams == VornChildStreams::captured) {
        // Nobody would read the pipes.
        settings.open(1, "/dev/null", O_WRONLY);
        settings.open(2, "/dev/null", O_WRONLY);
    }
    launch.finish(VornProcessGrouping::newSession);

    // A helper starts the program and exits at once: the program is then reparented to init (or the session's
    // subreaper), which reaps it, so nothing of ours is left waiting for it. The helper's exit status carries the
    // start's error number. Signals stay blocked in the helper: no handler of ours runs in it.
    sigset_t allSignals;
    sigset_t previousMask;
    sigfillset(&allSignals);
    ::pthread_sigmask(SIG_SETMASK, &allSignals, &previousMask);
    const pid_t helper = ::fork();
    if (helper == 0) {
        pid_t pid = 0;
        ::_exit(launch.spawnReportingError(pid));
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    launch.dropEnvironment();
    const std::string failure = launch.startFailure();
    if (helper < 0) {
        throwSystemError(forkError, failure);
    }
    int status = 0;
    while (::waitpid(helper, &status, 0) < 0) {
        if (errno != EINTR) {
            throwSystemError(errno, failure);
        }
    }
    if (!WIFEXITED(status)) {
        throwSystemError(ECHILD, failure);
    }
    if (const int error = WEXITSTATUS(status); error != 0) {
        throwSystemError(error, failure);
    }
}

} // namespace VornProcessRunner
