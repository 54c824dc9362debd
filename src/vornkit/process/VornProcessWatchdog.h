#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class VornProcessCancellation;

// Cancels a run that is still going when its time is up. Created just before the run and stopped (or destroyed)
// when it returns; a thread of its own waits for whichever comes first.
class VornProcessWatchdog {
public:
    VornProcessWatchdog(std::shared_ptr<VornProcessCancellation> cancellation, std::chrono::milliseconds limit);
    ~VornProcessWatchdog();
    VornProcessWatchdog(const VornProcessWatchdog&) = delete;
    VornProcessWatchdog& operator=(const VornProcessWatchdog&) = delete;

    // Ends the wait without cancelling; waits for the watchdog's thread. Later calls do nothing.
    void stop() noexcept;
    // Whether the time ran out and the run was cancelled.
    [[nodiscard]] bool fired() const;

private:
    std::shared_ptr<VornProcessCancellation> m_cancellation;
    mutable std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};
