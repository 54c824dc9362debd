#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "vornkit/credits/VornLoopbackCancelSignal.h"
#include "vornkit/net/http/VornHttpCancellation.h"

// Ends a running sign-in from another thread: wakes its sleeps, its loopback wait and its gateway requests.
class VornCreditsSignInCancellation {
public:
    void cancel();
    [[nodiscard]] bool isCancelled() const noexcept { return m_cancelled.load(); }
    // Sleeps up to `duration`; false when cancelled before or during the sleep.
    bool waitFor(std::chrono::milliseconds duration);
    [[nodiscard]] VornLoopbackCancelSignal& loopback() noexcept { return m_loopback; }
    [[nodiscard]] const VornHttpCancellation& http() const noexcept { return m_http; }

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    VornLoopbackCancelSignal m_loopback;
    VornHttpCancellation m_http;
};
