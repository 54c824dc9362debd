#include "vornkit/credits/VornCreditsSignInCancellation.h"

void VornCreditsSignInCancellation::cancel()
{
    {
        // Set under the mutex so that a waiter between its check and its sleep cannot miss the
        // notify.
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
    m_loopback.cancel();
    m_http.cancel();
}

bool VornCreditsSignInCancellation::waitFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, duration, [this] { return m_cancelled.load(); });
    return !m_cancelled;
}
