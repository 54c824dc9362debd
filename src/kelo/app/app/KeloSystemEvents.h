#pragma once

#include <functional>

// The system's sleep and screen-lock announcements as the application needs them. `willSleep` runs before the
// machine sleeps; an implementation that can hold sleep back waits until it has returned. Handlers run on the
// GUI thread. `stop` ends the deliveries; no handler runs afterwards.
class KeloSystemEvents {
public:
    struct Handlers {
        std::function<void()> willSleep;
        std::function<void()> screenLocked;
    };

    virtual ~KeloSystemEvents() = default;
    virtual void start(Handlers handlers) = 0;
    virtual void stop() = 0;
};
