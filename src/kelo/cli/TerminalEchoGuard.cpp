#include "kelo/cli/TerminalEchoGuard.h"

#include <csignal>

#include <termios.h>

namespace {

// The signal handler may read only what was fully written before it was installed.
volatile std::sig_atomic_t g_active = 0;
int g_fd = -1;
struct termios g_saved {};
struct sigaction g_previousInterrupt {};
struct sigaction g_previousTerminate {};

void restoreAndReraise(int signalNumber)
{
    if (g_active != 0) {
        ::tcsetattr(g_fd, TCSANOW, &g_saved);
    }
    ::sigaction(SIGINT, &g_previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &g_previousTerminate, nullptr);
    // Blocked while this handler runs; delivered with the previous action as soon as it returns.
    ::raise(signalNumber);
}

} // namespace

TerminalEchoGuard::TerminalEchoGuard(int fd)
{
    if (g_active != 0) {
        throw Unavailable("a terminal echo guard is already active");
    }
    struct termios saved {};
    if (::tcgetattr(fd, &saved) != 0) {
        throw Unavailable("terminal attributes cannot be read");
    }
    g_fd = fd;
    g_saved = saved;

    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, &g_previousInterrupt);
    ::sigaction(SIGTERM, &action, &g_previousTerminate);
    g_active = 1;

    // Only the echo bit changes, at once rather than after draining, so line editing works as before.
    struct termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd, TCSANOW, &silent);
}

TerminalEchoGuard::~TerminalEchoGuard()
{
    ::tcsetattr(g_fd, TCSANOW, &g_saved);
    g_active = 0;
    ::sigaction(SIGINT, &g_previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &g_previousTerminate, nullptr);
}
