#include "kelo/core/services/SSHToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/process/VornBrokenPipeGuard.h"
#include "vornkit/process/VornSpawnSettings.h"
#include "vornkit/process/VornWaitStatus.h"
#include "vornkit/security/VornSecureBuffer.h"
#include "vornkit/utilities/VornUtf8.h"

extern char** environ;

namespace SSHToolProcess {
namespace {

constexpr std::size_t standardErrorLimitBytes = 32768;

// Removed from the tools' environment: the vault's password never reaches a child, and with no display and
// askpass refused an encrypted key cannot make a tool wait for someone to type.
constexpr std::array<std::string_view, 5> removedVariables = {"VORNKELO_MASTER_PASSWORD", "DISPLAY",
                                                              "WAYLAND_DISPLAY", "SSH_ASKPASS", "SSH_ASKPASS_REQUIRE"};

struct Pipe {
    VornFileDescriptor read;
    VornFileDescriptor write;
};

Pipe makePipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    return Pipe{VornFileDescriptor(fds[0]), VornFileDescriptor(fds[1])};
}

std::vector<std::string> childEnvironment()
{
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        bool removed = false;
        for (std::string_view r : removedVariables) {
            removed = removed || name == r;
        }
        if (!removed) {
            variables.emplace_back(text);
        }
    }
    variables.emplace_back("SSH_ASKPASS_REQUIRE=never");
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        out.push_back(text.data());
    }
    out.push_back(nullptr);
    return out;
}

// The settings every tool starts with: a session of its own (so no controlling terminal unless one is opened
// for it), an empty signal mask and default actions for the signals that end it.
void resetToolSignals(VornSpawnSettings& settings)
{
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    settings.resetSignals(defaults, POSIX_SPAWN_SETSID);
}

pid_t spawnTool(VornSpawnSettings& settings, const std::filesystem::path& program,
                const std::vector<std::string>& arguments)
{
    settings.closeFrom(3);
    std::vector<std::string> argv;
    argv.push_back(program.filename().string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = childEnvironment();
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envpPointers = pointers(envp);
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, program.c_str(), settings.actions(), settings.attributes(),
                                     argvPointers.data(), envpPointers.data());
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), "cannot start " + program.string());
    }
    return pid;
}

std::int32_t waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 255;
        }
    }
    return VornWaitStatus::exitCode(status);
}

// Reads what is there; false at end of file or on an error other than an interruption.
bool drain(int fd, std::string& into, std::size_t limit)
{
    std::array<char, 4096> chunk {};
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got > 0) {
        into.append(chunk.data(), static_cast<std::size_t>(got));
        if (into.size() > limit) {
            into.erase(0, into.size() - limit);
        }
        return true;
    }
    return got < 0 && (errno == EINTR || errno == EAGAIN);
}

std::string decodedStandardError(std::string bytes)
{
    return VornUtf8::isValid(bytes) ? bytes : std::string();
}

} // namespace

bool isExecutableFile(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Outcome runWithInput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::span<const std::uint8_t> input)
{
    Pipe in = makePipe();
    Pipe err = makePipe();
    pid_t pid = 0;
    {
        VornSpawnSettings setup;
        resetToolSignals(setup);
        setup.duplicate(in.read.get(), 0);
        setup.open(1, "/dev/null", O_WRONLY);
        setup.duplicate(err.write.get(), 2);
        pid = spawnTool(setup, program, arguments);
    }
    in.read.reset();
    err.write.reset();

    Outcome outcome;
    std::string standardError;
    {
        VornBrokenPipeGuard guard;
        ::fcntl(in.write.get(), F_SETFL, ::fcntl(in.write.get(), F_GETFL) | O_NONBLOCK);
        std::size_t written = 0;
        if (input.empty()) {
            in.write.reset();
        }
        bool errorOpen = true;
        // Feed the input and collect standard error together, so neither side can fill a pipe and stall.
        while (in.write.isOpen() || errorOpen) {
            std::array<pollfd, 2> fds {};
            nfds_t count = 0;
            int inputSlot = -1;
            int errorSlot = -1;
            if (in.write.isOpen()) {
                inputSlot = static_cast<int>(count);
                fds[count++] = pollfd {in.write.get(), POLLOUT, 0};
            }
            if (errorOpen) {
                errorSlot = static_cast<int>(count);
                fds[count++] = pollfd {err.read.get(), POLLIN, 0};
            }
            if (::poll(fds.data(), count, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (inputSlot >= 0 && fds[static_cast<std::size_t>(inputSlot)].revents != 0) {
                const ssize_t sent = ::write(in.write.get(), input.data() + written, input.size() - written);
                if (sent > 0) {
                    written += static_cast<std::size_t>(sent);
                    if (written == input.size()) {
                        in.write.reset();
                    }
                } else if (sent < 0 && errno != EINTR && errno != EAGAIN) {
                    // EPIPE: the tool went away before it took the key; its exit status tells why.
                    outcome.inputCut = true;
                    in.write.reset();
                }
            }
            if (errorSlot >= 0 && fds[static_cast<std::size_t>(errorSlot)].revents != 0) {
                errorOpen = drain(err.read.get(), standardError, standardErrorLimitBytes);
            }
        }
    }
    outcome.exitCode = waitForExit(pid);
    outcome.standardError = decodedStandardError(std::move(standardError));
    return outcome;
}

Outcome runAnsweringPrompts(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            std::string_view answer, int answers)
{
    if (answer.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw std::invalid_argument("a terminal answer cannot hold CR, LF or NUL");
    }
    VornFileDescriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.isOpen() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
        throw std::system_error(errno, std::generic_category(), "pseudo-terminal");
    }
    std::array<char, 128> slaveName {};
    if (::ptsname_r(master.get(), slaveName.data(), slaveName.size()) != 0) {
        throw std::system_error(errno, std::generic_category(), "ptsname");
    }
    {
        // Only LF ends a line and no byte is special (no signals, erase, kill, EOF, flow control), so any
        // answer without CR, LF or NUL arrives as typed.
        VornFileDescriptor slave(::open(slaveName.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        termios settings {};
        if (!slave.isOpen() || ::tcgetattr(slave.get(), &settings) != 0) {
            throw std::system_error(errno, std::generic_category(), "pseudo-terminal settings");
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
            throw std::system_error(errno, std::generic_category(), "pseudo-terminal settings");
        }
    }

    Pipe err = makePipe();
    pid_t pid = 0;
    {
        VornSpawnSettings setup;
        resetToolSignals(setup);
        // Opened after setsid and without O_NOCTTY: the terminal becomes the child's controlling terminal,
        // which is where ssh-keygen asks for a passphrase.
        setup.open(0, slaveName.data(), O_RDWR);
        setup.open(1, "/dev/null", O_WRONLY);
        setup.duplicate(err.write.get(), 2);
        pid = spawnTool(setup, program, arguments);
    }
    err.write.reset();

    VornSecureBuffer line(answer);
    line.push_back('\n');
    Outcome outcome;
    std::string standardError;
    std::string screen;
    int answered = 0;
    bool terminalOpen = true;
    bool errorOpen = true;
    {
        VornBrokenPipeGuard guard;
        while (terminalOpen || errorOpen) {
            std::array<pollfd, 2> fds {};
            nfds_t count = 0;
            int terminalSlot = -1;
            int errorSlot = -1;
            if (terminalOpen) {
                terminalSlot = static_cast<int>(count);
                fds[count++] = pollfd {master.get(), POLLIN, 0};
            }
            if (errorOpen) {
                errorSlot = static_cast<int>(count);
                fds[count++] = pollfd {err.read.get(), POLLIN, 0};
            }
            if (::poll(fds.data(), count, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (terminalSlot >= 0 && fds[static_cast<std::size_t>(terminalSlot)].revents != 0) {
                // EIO once the child has closed its side: the terminal is done.
                terminalOpen = drain(master.get(), screen, 4096);
                if (screen.ends_with(": ")) {
                    screen.clear();
                    if (answered < answers) {
                        ++answered;
                        std::size_t sent = 0;
                        while (sent < line.size()) {
                            const ssize_t n = ::write(master.get(), line.data() + sent, line.size() - sent);
                            if (n < 0 && errno == EINTR) {
                                continue;
                            }
                            if (n <= 0) {
                                break;
                            }
                            sent += static_cast<std::size_t>(n);
                        }
                    } else {
                        // An unexpected question (a mismatch, an overwrite): nothing more is typed.
                        ::kill(pid, SIGKILL);
                    }
                }
            }
            if (errorSlot >= 0 && fds[static_cast<std::size_t>(errorSlot)].revents != 0) {
                errorOpen = drain(err.read.get(), standardError, standardErrorLimitBytes);
            }
        }
    }
    outcome.exitCode = waitForExit(pid);
    outcome.standardError = decodedStandardError(std::move(standardError));
    vornSecureWipe(screen.data(), screen.size());
    return outcome;
}

} // namespace SSHToolProcess
