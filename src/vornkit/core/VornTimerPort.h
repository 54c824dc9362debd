#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Repeating timers on the caller's event loop, so a countdown can be driven by a fake in tests and by the
// toolkit's timer in the application. Ticks run on the thread that scheduled them, between other events.
class VornTimerPort {
public:
    // A running timer; destroying it stops it, and no tick runs after the destructor returns. A tick may
    // destroy its own timer.
    class Timer {
    public:
        virtual ~Timer() = default;
    };

    virtual ~VornTimerPort() = default;

    [[nodiscard]] virtual std::unique_ptr<Timer> scheduleRepeating(std::chrono::milliseconds interval,
                                                                   std::function<void()> onTick) = 0;
};
