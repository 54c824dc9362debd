#pragma once

#include <chrono>

#include "vornkit/core/VornClock.h"

// The real time, for production code; one shared instance serves the whole process.
class VornSystemClock final : public VornClock {
public:
    [[nodiscard]] TimePoint now() const override { return std::chrono::system_clock::now(); }
    static VornSystemClock& shared()
    {
        static VornSystemClock clock;
        return clock;
    }
};
