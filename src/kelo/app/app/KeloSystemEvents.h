#pragma once

#include <functional>

// The system's sleep and screen-lock announcements as the application needs them. `willSleep` runs before the
// machine sleeps and is handed `ready`, which it calls (on the GUI thread, at once or later) once the machine may
// sleep; an implementation that can hold sleep back holds it until then, without holding the GUI thread. Handlers
// run on the GUI thread. `stop` ends the deliveries; no handler runs afterwards.
class KeloSystemEvents {
public:
    struct Handlers {
        std::function<void(std::function<void()> ready)> willSleep;
        std::function<void()> screenLocked;
    };

    virtual ~KeloSystemEvents() = default;
    virtual void start(Handlers handlers) = 0;
    virtual void stop() = 0;
};
