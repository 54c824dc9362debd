#pragma once

#include <atomic>

// The handle of one background job the view model may call off: the job looks at it before it publishes.
class KeloTaskHandle {
public:
    void cancel() noexcept { m_cancelled.store(true); }
    [[nodiscard]] bool isCancelled() const noexcept { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};
