#pragma once

#include <chrono>

// Every reading of "now" goes through a clock, so tests can set the time.
class VornClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual ~VornClock() = default;
    [[nodiscard]] virtual TimePoint now() const = 0;
};
