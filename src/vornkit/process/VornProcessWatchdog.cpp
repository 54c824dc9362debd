/*
 * Starts a thread that waits on a condition variable until the limit passes or stop() sets m_done;
 * only the first outcome cancels the run.
 */
#include "vornkit/process/VornProcessWatchdog.h"

#include <utility>

#include "vornkit/process/VornProcessCancellation.h"

VornProcessWatchdog::VornProcessWatchdog(std::shared_ptr<VornProcessCancellation> cancellation,
                                         std::chrono::milliseconds limit)
    : m_cancellation(std::move(cancellation))
{
    m_thread = std::thread([this, limit] {
        std::unique_lock guard(m_lock);
        // Testing m_done also covers spurious wake-ups and a stop() that came before the wait
        // began.
        if (!m_stopped.wait_for(guard, limit, [this] { return m_done; })) {
            m_fired = true;
            // The cancellation runs unlocked, so fired() is not held up by it.
            guard.unlock();
            m_cancellation->cancel();
        }
    });
}

VornProcessWatchdog::~VornProcessWatchdog()
{
    stop();
}

void VornProcessWatchdog::stop() noexcept
{
    {
        const std::lock_guard guard(m_lock);
        m_done = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool VornProcessWatchdog::fired() const
{
    const std::lock_guard guard(m_lock);
    return m_fired;
}
