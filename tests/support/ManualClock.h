/*
 * Gives code that takes a VornClock a time that changes only through set and advance, with one
 * mutex so threads can share it.
 */
#pragma once

#include <chrono>
#include <mutex>

#include "vornkit/core/VornClock.h"

// A clock that stands still until the test moves it.
class ManualClock final : public VornClock {
public:
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::seconds(1'700'000'000))) : m_now(start) {}
    [[nodiscard]] TimePoint now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void set(TimePoint t)
    {
        std::lock_guard lock(m_mutex);
        m_now = t;
    }
    void advance(std::chrono::system_clock::duration d)
    {
        std::lock_guard lock(m_mutex);
        // Read and written under one lock, so concurrent advances all count.
        m_now += d;
    }

private:
    mutable std::mutex m_mutex;
    TimePoint m_now;
};
