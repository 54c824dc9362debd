/*
 * One lock guards the flag and the child's id, so a cancel arriving before `attach` is acted on
 * there.
 */
#include "vornkit/process/VornProcessCancellation.h"

#include <signal.h>

void VornProcessCancellation::cancel()
{
    const std::lock_guard guard(m_lock);
    m_cancelled = true;
    terminate();
}

bool VornProcessCancellation::isCancelled() const
{
    const std::lock_guard guard(m_lock);
    return m_cancelled;
}

void VornProcessCancellation::attach(pid_t child, bool wholeGroup)
{
    const std::lock_guard guard(m_lock);
    m_child = child;
    m_wholeGroup = wholeGroup;
    if (m_cancelled) {
        terminate();
    }
}

void VornProcessCancellation::detach(pid_t child)
{
    const std::lock_guard guard(m_lock);
    if (m_child == child) {
        m_child = 0;
    }
}

void VornProcessCancellation::terminate() const
{
    // Zero means no child, and kill with 0 would signal this process's own group. A negative id
    // names a group: -500 for leader 500.
    if (m_child > 0) {
        ::kill(m_wholeGroup ? -m_child : m_child, SIGTERM);
    }
}
