#pragma once

#include <signal.h>

// Blocks SIGPIPE on this thread while a child's pipe is written, so a child that stops reading makes write(2)
// fail with EPIPE instead of killing us; a SIGPIPE raised meanwhile is consumed before the mask comes back.
class VornBrokenPipeGuard {
public:
    VornBrokenPipeGuard();
    ~VornBrokenPipeGuard();
    VornBrokenPipeGuard(const VornBrokenPipeGuard&) = delete;
    VornBrokenPipeGuard& operator=(const VornBrokenPipeGuard&) = delete;

private:
    sigset_t m_pipeOnly {};
    sigset_t m_previous {};
    bool m_wasPending = false;
};
