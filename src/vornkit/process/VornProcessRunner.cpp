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
#include <stdexcept>
#include <system_error>
#include <utility>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/process/VornBrokenPipeGuard.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessError.h"
#include "vornkit/process/VornSpawnSettings.h"
#include "vornkit/process/VornWaitStatus.h"
#include "vornkit/security/VornSecureBuffer.h"
#include "vornkit/utilities/VornUtf8.h"

extern char** environ;

namespace VornProcessRunner {
namespace {

constexpr std::string_view masterPasswordVariable = "VORNKELO_MASTER_PASSWORD";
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

bool hasEmbeddedNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

// The child's environment as NAME=value strings. Held in wiping storage: values may be injected secrets.
std::vector<VornSecureBuffer> childEnvironment(const VornProcessRequest& request)
{
    for (const auto& [name, value] : request.environmentSet) {
        if (name.empty() || name.find('=') != std::string::npos || hasEmbeddedNul(name) || hasEmbeddedNul(value)) {
            throw std::invalid_argument("environment variable names must be non-empty without '=' or NUL");
        }
    }
    const auto removed = [&](std::string_view name) {
        if (name == masterPasswordVariable || request.environmentSet.contains(std::string(name))) {
            return true;
        }
        for (const auto& other : request.environmentRemove) {
            if (other == name) {
                return true;
            }
        }
        return false;
    };
    std::vector<VornSecureBuffer> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!removed(text.substr(0, text.find('=')))) {
            entries.emplace_back(text);
        }
    }
    for (const auto& [name, value] : request.environmentSet) {
        VornSecureBuffer line(name);
        line.push_back('=');
        line.append(value);
        entries.push_back(std::move(line));
    }
    for (auto& line : entries) {
        line.push_back('\0');
    }
    return entries;
}

// Reaps the child on every path; on an early exit (an exception) the child is killed first.
class ChildGuard {
public:
    ChildGuard(pid_t pid, VornProcessCancellation* cancellation) : m_pid(pid), m_cancellation(cancellation) {}
    ~ChildGuard()
    {
        if (!m_reaped) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
    }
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
    VornProcessCancellation* m_cancellation;
    bool m_reaped = false;
};

// Hands output text to the callback, holding back a UTF-8 sequence that a read cut in two.
class TextForwarder {
public:
    explicit TextForwarder(const std::function<void(std::string_view)>& callback) : m_callback(callback) {}

    void feed(std::string_view bytes)
    {
        if (!m_callback) {
            return;
        }
        m_carry.append(bytes);
        const std::size_t held = VornUtf8::incompleteTailLength(m_carry);
        const std::string_view whole(m_carry.data(), m_carry.size() - held);
        if (!whole.empty()) {
            m_callback(VornUtf8::isValid(whole) ? std::string(whole) : VornUtf8::repaired(whole));
        }
        m_carry.erase(0, m_carry.size() - held);
    }

    // End of the stream: an unfinished sequence is reported as U+FFFD.
    void finish()
    {
        if (m_callback && !m_carry.empty()) {
            m_callback(VornUtf8::repaired(m_carry));
        }
        m_carry.clear();
    }

private:
    const std::function<void(std::string_view)>& m_callback;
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

} // namespace

VornProcessResult run(const VornProcessRequest& request)
{
    VornProcessCancellation* cancellation = request.cancellation.get();
    if (cancellation != nullptr && cancellation->isCancelled()) {
        throw VornProcessError::cancelled();
    }

    std::error_code pathError;
    const std::filesystem::path executable = std::filesystem::absolute(request.executable, pathError);
    if (pathError || request.executable.empty()) {
        throwSystemError(pathError ? pathError.value() : ENOENT, "cannot start the program");
    }
    if (hasEmbeddedNul(executable.native())) {
        throw std::invalid_argument("the program's path holds a NUL byte");
    }
    for (const auto& argument : request.arguments) {
        if (hasEmbeddedNul(argument)) {
            throw std::invalid_argument("a program argument holds a NUL byte");
        }
    }
    std::vector<VornSecureBuffer> environment = childEnvironment(request);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& entry : environment) {
        envp.push_back(reinterpret_cast<char*>(entry.data()));
    }
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : request.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    VornFileDescriptor inputRead, inputWrite, outputRead, outputWrite, errorRead, errorWrite;
    const bool feedsInput = request.standardInput.has_value();
    if (feedsInput) {
        makePipe(inputRead, inputWrite);
    }
    makePipe(outputRead, outputWrite);
    makePipe(errorRead, errorWrite);

    VornSpawnSettings settings;
    if (feedsInput) {
        settings.duplicate(inputRead.get(), 0);
    } else {
        settings.open(0, "/dev/null", O_RDONLY);
    }
    settings.duplicate(outputWrite.get(), 1);
    settings.duplicate(errorWrite.get(), 2);
    if (request.workingDirectory.has_value()) {
        settings.changeDirectory(*request.workingDirectory);
    }
    // Whatever another thread opened without close-on-exec stays with us, not the child.
    settings.closeFrom(3);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    settings.resetSignals(defaultSignals);

    pid_t pid = 0;
    if (int rc = ::posix_spawn(&pid, executable.c_str(), settings.actions(), settings.attributes(), argv.data(),
                               envp.data());
        rc != 0) {
        throwSystemError(rc, "cannot start " + executable.filename().string());
    }
    ChildGuard child(pid, cancellation);
    environment.clear();
    inputRead.reset();
    outputWrite.reset();
    errorWrite.reset();
    if (cancellation != nullptr) {
        cancellation->attach(pid);
    }

    VornProcessResult result;
    OutputStream out {std::move(outputRead), &result.standardOutput, !request.captureFullStdout,
                      TextForwarder(request.onOutput)};
    OutputStream err {std::move(errorRead), &result.standardError, true, TextForwarder(request.onOutput)};
    makeNonBlocking(out.fd.get());
    makeNonBlocking(err.fd.get());
    std::span<const std::uint8_t> pendingInput = feedsInput ? *request.standardInput : std::span<const std::uint8_t> {};
    std::optional<VornBrokenPipeGuard> brokenPipeGuard;
    if (feedsInput) {
        makeNonBlocking(inputWrite.get());
        brokenPipeGuard.emplace();
        if (!feedInput(inputWrite, pendingInput)) {
            inputWrite.reset();
        }
    }
    VornFileDescriptor exitWatch(openPidDescriptor(pid));

    std::vector<char> scratch(readChunkBytes);
    bool exited = false;
    bool cancelSeen = false;
    bool killed = false;
    std::chrono::steady_clock::time_point cancelTime;
    while (true) {
        exited = exited || child.hasExited();
        if (exited) {
            inputWrite.reset();
            if (!out.fd.isOpen() && !err.fd.isOpen()) {
                break;
            }
            if (cancelSeen) {
                break; // the output is discarded anyway; a grandchild may hold the pipes for ever
            }
        }
        if (cancellation != nullptr && cancellation->isCancelled() && !exited) {
            const auto now = std::chrono::steady_clock::now();
            if (!cancelSeen) {
                cancelSeen = true;
                cancelTime = now;
                ::kill(pid, SIGTERM);
            } else if (!killed && now - cancelTime >= request.terminationGracePeriod) {
                killed = true;
                ::kill(pid, SIGKILL);
            }
        }

        std::array<pollfd, 4> fds {};
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            fds[count++] = pollfd {fd, events, 0};
        };
        if (out.fd.isOpen()) {
            watch(out.fd.get(), POLLIN);
        }
        if (err.fd.isOpen()) {
            watch(err.fd.get(), POLLIN);
        }
        if (inputWrite.isOpen()) {
            watch(inputWrite.get(), POLLOUT);
        }
        if (exitWatch.isOpen() && !exited) {
            watch(exitWatch.get(), POLLIN);
        }
        const bool blindToExit = !exitWatch.isOpen() && !out.fd.isOpen() && !err.fd.isOpen();
        const int timeout = (cancellation != nullptr || blindToExit) ? pollIntervalMilliseconds : -1;
        if (::poll(fds.data(), count, timeout) < 0 && errno != EINTR) {
            throwSystemError(errno, "cannot wait for the child's output");
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (fds[i].fd == out.fd.get()) {
                drain(out, scratch);
            } else if (fds[i].fd == err.fd.get()) {
                drain(err, scratch);
            } else if (fds[i].fd == inputWrite.get()) {
                if ((fds[i].revents & POLLOUT) == 0 || !feedInput(inputWrite, pendingInput)) {
                    inputWrite.reset();
                }
            }
        }
    }

    const int status = child.reap();
    if (cancellation != nullptr && cancellation->isCancelled()) {
        throw VornProcessError::cancelled();
    }
    result.exitCode = VornWaitStatus::exitCode(status);
    return result;
}

} // namespace VornProcessRunner
