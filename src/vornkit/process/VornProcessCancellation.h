#pragma once

#include <sys/types.h>

#include <mutex>

// Stops a run from another thread. Create one, hand it to the runner in the request, call `cancel()` from any
// thread. Cancelled is final: every later run given this object throws `VornProcessError::cancelled` without
// starting anything. One object may serve several runs in turn; each attaches its own child while it runs.
class VornProcessCancellation {
public:
    VornProcessCancellation() = default;
    VornProcessCancellation(const VornProcessCancellation&) = delete;
    VornProcessCancellation& operator=(const VornProcessCancellation&) = delete;

    // Marks the cancellation and sends the attached child (if any) a termination request (SIGTERM). The runner
    // follows with SIGKILL when the child is still alive after the request's grace period.
    void cancel();
    [[nodiscard]] bool isCancelled() const;

    // Used by the runner: remember the child while it runs (terminating it at once when already cancelled),
    // and forget it before it is reaped, so a signal never reaches a recycled process id. With `wholeGroup`
    // the signal goes to the child's process group (the child leads it), reaching what it started too.
    void attach(pid_t child, bool wholeGroup);
    void detach(pid_t child);

private:
    void terminate() const;

    mutable std::mutex m_lock;
    bool m_cancelled = false;
    pid_t m_child = 0;
    bool m_wholeGroup = false;
};
