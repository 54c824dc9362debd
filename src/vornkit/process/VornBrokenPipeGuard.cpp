/*
 * Saves the thread's signal mask, blocks SIGPIPE and restores the mask on destruction, so the
 * guard must be destroyed on the thread that created it.
 */
#include "vornkit/process/VornBrokenPipeGuard.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

VornBrokenPipeGuard::VornBrokenPipeGuard()
{
    sigemptyset(&m_pipeOnly);
    sigaddset(&m_pipeOnly, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &m_pipeOnly, &m_previous);
}

VornBrokenPipeGuard::~VornBrokenPipeGuard()
{
    // A SIGPIPE pending before the guard began is not ours to consume, so it stays pending.
    if (!m_wasPending) {
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            const timespec zero {0, 0};
            while (::sigtimedwait(&m_pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
