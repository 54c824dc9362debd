#include "vornkit/desktop/clipboard/VornQtTimer.h"

#include <memory>

#include <QTimer>

namespace {

class RunningTimer final : public VornTimerPort::Timer {
public:
    RunningTimer(std::chrono::milliseconds interval, std::function<void()> onTick)
        : m_timer(new QTimer), m_state(std::make_shared<State>())
    {
        m_timer->setInterval(interval);
        m_timer->setSingleShot(false);
        // A coarse timer may fire up to 5% early; a countdown shown in seconds would then run fast.
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer,
                         [state = m_state, timer = m_timer, onTick = std::move(onTick)] {
                             state->firing = true;
                             onTick();
                             state->firing = false;
                             if (state->dropped) {
                                 timer->deleteLater();
                             }
                         });
        m_timer->start();
    }

    // A tick may drop its own timer: the QTimer then goes once its signal has returned, not inside it.
    ~RunningTimer() override
    {
        m_timer->stop();
        if (m_state->firing) {
            m_state->dropped = true;
        } else {
            delete m_timer;
        }
    }

    RunningTimer(const RunningTimer&) = delete;
    RunningTimer& operator=(const RunningTimer&) = delete;

private:
    struct State {
        bool firing = false;
        bool dropped = false;
    };
    QTimer* m_timer;
    std::shared_ptr<State> m_state;
};

} // namespace

std::unique_ptr<VornTimerPort::Timer> VornQtTimer::scheduleRepeating(std::chrono::milliseconds interval,
                                                                     std::function<void()> onTick)
{
    return std::make_unique<RunningTimer>(interval, std::move(onTick));
}
