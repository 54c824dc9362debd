#include "vornkit/process/VornProcessCancellation.h"

#include <signal.h>

void VornProcessCancellation::cancel()
{
    const std::lock_guard guard(m_lock);
    m_cancelled = true;
    if (m_child > 0) {
        ::kill(m_child, SIGTERM);
    }
}

bool VornProcessCancellation::isCancelled() const
{
    const std::lock_guard guard(m_lock);
    return m_cancelled;
}

void VornProcessCancellation::attach(pid_t child)
{
    const std::lock_guard guard(m_lock);
    m_child = child;
    if (m_cancelled && child > 0) {
        ::kill(child, SIGTERM);
    }
}

void VornProcessCancellation::detach(pid_t child)
{
    const std::lock_guard guard(m_lock);
    if (m_child == child) {
        m_child = 0;
    }
}
