#include "kelo/cli/CLIPosixSpawnLauncher.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kelo/cli/CLIExitCode.h"

namespace {

// Every spawn resource released on every path.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawnattr_init(&m_attributes);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&m_actions);
        ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t m_actions {};
    posix_spawnattr_t m_attributes {};
};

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

    SpawnSetup setup;
    if (request.standardInputFromNullDevice) {
        check(::posix_spawn_file_actions_addopen(&setup.m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    }
    check(::posix_spawn_file_actions_addclosefrom_np(&setup.m_actions, STDERR_FILENO + 1));

    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    check(::posix_spawnattr_setsigdefault(&setup.m_attributes, &defaults));
    check(::posix_spawnattr_setsigmask(&setup.m_attributes, &emptyMask));
    check(::posix_spawnattr_setflags(&setup.m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));

    KeyboardSignalsIgnored keyboardSignals;
    pid_t child = 0;
    // glibc reports a failed exec here, so a missing or non-executable program never looks like a run.
    check(::posix_spawn(&child, request.executable.c_str(), &setup.m_actions, &setup.m_attributes, argv.data(),
                        envp.data()));

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category());
        }
    }
    if (WIFSIGNALED(status)) {
        return CLIExitCode::signalBase + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
