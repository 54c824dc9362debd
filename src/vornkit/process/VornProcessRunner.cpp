#include "vornkit/process/VornProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/process/VornBrokenPipeGuard.h"
#include "vornkit/process/VornChildLaunch.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessError.h"
#include "vornkit/process/VornWaitStatus.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/utilities/VornUtf8.h"

namespace VornProcessRunner {
namespace {

constexpr std::size_t terminalScreenBytes = 4096;
constexpr std::size_t readChunkBytes = 65536;
// How often a run with a cancellation, or a run waiting on a child without pipes, looks again.
constexpr int pollIntervalMilliseconds = 25;

[[noreturn]] void throwSystemError(int code, const std::string& what)
{
    throw std::system_error(code, std::generic_category(), what);
}

// Pipe ends must not be 0, 1 or 2 in this process (when it runs with a standard stream closed), or the
// child's dup2 onto that number would keep the close-on-exec flag.
void moveAboveStandardDescriptors(VornFileDescriptor& descriptor)
{
    if (descriptor.get() > 2) {
        return;
    }
    const int moved = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) {
        throwSystemError(errno, "cannot create a pipe for the child");
    }
    descriptor.reset(moved);
}

void makePipe(VornFileDescriptor& readEnd, VornFileDescriptor& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throwSystemError(errno, "cannot create a pipe for the child");
    }
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    moveAboveStandardDescriptors(readEnd);
    moveAboveStandardDescriptors(writeEnd);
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

// A pseudo-terminal whose other side the child opens by name (after starting its session, so it becomes the
// child's controlling terminal). Only LF ends a line and no byte is special (no signals, erase, kill, EOF, flow
// control), so an answer without CR, LF or NUL arrives as typed.
struct PseudoTerminal {
    VornFileDescriptor master;
    std::array<char, 128> slaveName {};

    PseudoTerminal()
    {
        master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!master.isOpen() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
            ::ptsname_r(master.get(), slaveName.data(), slaveName.size()) != 0) {
            throwSystemError(errno, "cannot create a pseudo-terminal for the child");
        }
        moveAboveStandardDescriptors(master);
        const VornFileDescriptor slave(::open(slaveName.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        termios settings {};
        if (!slave.isOpen() || ::tcgetattr(slave.get(), &settings) != 0) {
            throwSystemError(errno, "cannot set up a pseudo-terminal for the child");
        }
        settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | IUCLC);
        settings.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN | ECHO);
        settings.c_lflag |= ICANON;
        for (cc_t* c : {&settings.c_cc[VEOF], &settings.c_cc[VEOL], &settings.c_cc[VEOL2], &settings.c_cc[VERASE],
                        &settings.c_cc[VWERASE], &settings.c_cc[VKILL], &settings.c_cc[VREPRINT],
                        &settings.c_cc[VINTR], &settings.c_cc[VQUIT], &settings.c_cc[VSUSP], &settings.c_cc[VLNEXT],
                        &settings.c_cc[VDISCARD], &settings.c_cc[VSTART], &settings.c_cc[VSTOP]}) {
            *c = _POSIX_VDISABLE;
        }
        if (::tcsetattr(slave.get(), TCSANOW, &settings) != 0) {
            throwSystemError(errno, "cannot set up a pseudo-terminal for the child");
        }
    }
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
void answerPrompts(PseudoTerminal& terminal, const VornTerminalAnswers& answers, std::string& screen, int& answered,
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

// The child's standard streams as the request asks for them: a pipe to feed its input, pipes to read its output,
// or a terminal to answer its prompts; the child's ends are laid into the launch's settings.
struct ChildStreams {
    bool captured = false;
    bool feedsInput = false;
    VornFileDescriptor inputRead, inputWrite, outputRead, outputWrite, errorRead, errorWrite;
    std::optional<PseudoTerminal> terminal;
};

ChildStreams plumbStreams(const VornProcessRequest& request, VornSpawnSettings& settings)
{
    ChildStreams streams;
    streams.captured = request.streams == VornChildStreams::captured;
    streams.feedsInput = request.standardInput.has_value() && !request.terminal.has_value();
    if (streams.feedsInput) {
        makePipe(streams.inputRead, streams.inputWrite);
    }
    if (streams.captured) {
        makePipe(streams.outputRead, streams.outputWrite);
        makePipe(streams.errorRead, streams.errorWrite);
    }
    if (request.terminal.has_value()) {
        streams.terminal.emplace();
    }
    if (streams.terminal.has_value()) {
        // Opened after the new session starts and without O_NOCTTY: it becomes the controlling terminal.
        settings.open(0, streams.terminal->slaveName.data(), O_RDWR);
    } else if (streams.feedsInput) {
        settings.duplicate(streams.inputRead.get(), 0);
    } else if (streams.captured || request.standardInputFromNullDevice) {
        settings.open(0, "/dev/null", O_RDONLY);
    }
    if (streams.captured) {
        settings.duplicate(streams.outputWrite.get(), 1);
        settings.duplicate(streams.errorWrite.get(), 2);
    }
    return streams;
}

// One started child watched until it has ended and its streams are done with: its output read, its input fed, its
// prompts answered, a cancellation turned into SIGTERM and, after the grace period, SIGKILL.
class ChildWatch {
public:
    ChildWatch(const VornProcessRequest& request, ChildStreams& streams, ChildGuard& child, pid_t pid,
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
    std::optional<PseudoTerminal>& m_terminal;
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
    ChildStreams streams = plumbStreams(request, launch.settings());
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
