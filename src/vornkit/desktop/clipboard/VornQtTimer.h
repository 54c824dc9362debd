#pragma once

#include "vornkit/core/VornTimerPort.h"

// Repeating timers on the calling thread's Qt event loop.
class VornQtTimer final : public VornTimerPort {
public:
    [[nodiscard]] std::unique_ptr<Timer> scheduleRepeating(std::chrono::milliseconds interval,
                                                           std::function<void()> onTick) override;
};
