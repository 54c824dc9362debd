#include "kelo/cli/CLIPosixSpawnLauncher.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vornkit/process/VornSpawnSettings.h"
#include "vornkit/process/VornWaitStatus.h"

namespace {

// Ignores the keyboard's signals in the tool while the child runs; the previous actions come back after.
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

void check(int status)
{
    if (status != 0) {
        throw std::system_error(status, std::generic_category());
    }
}

} // namespace

std::int32_t CLIPosixSpawnLauncher::run(const Request& request)
{
    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 1);
    for (const std::string& argument : request.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(request.environment.size() + 1);
    for (const std::string& pair : request.environment) {
        envp.push_back(const_cast<char*>(pair.c_str()));
    }
    envp.push_back(nullptr);

    VornSpawnSettings settings;
    if (request.standardInputFromNullDevice) {
        settings.open(STDIN_FILENO, "/dev/null", O_RDONLY);
    }
    settings.closeFrom(STDERR_FILENO + 1);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    settings.resetSignals(defaults);

    KeyboardSignalsIgnored keyboardSignals;
    pid_t child = 0;
    // glibc reports a failed exec here, so a missing or non-executable program never looks like a run.
    check(::posix_spawn(&child, request.executable.c_str(), settings.actions(), settings.attributes(), argv.data(),
                        envp.data()));

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category());
        }
    }
    return VornWaitStatus::exitCode(status);
}
