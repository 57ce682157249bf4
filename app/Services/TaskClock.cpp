#include "app/Services/TaskClock.h"

#include <QTimer>

#include "utils/Dispatch.h"

namespace orv {

namespace {

class TimerWait : public TaskClock::Wait {
public:
    TimerWait(std::chrono::milliseconds delay, std::function<void()> work) : m_work(std::move(work)) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // The work may end this wait (and its timer): it runs from a copy on the stack.
            const std::function<void()> work = std::move(m_work);
            m_work = nullptr;
            qsw::runCallback("timed task", work);
        });
        m_timer.start(delay);
    }

private:
    std::function<void()> m_work;
    QTimer m_timer;
};

class SystemTaskClock : public TaskClock {
public:
    std::unique_ptr<Wait> after(std::chrono::milliseconds delay, std::function<void()> work) override {
        return std::make_unique<TimerWait>(delay, std::move(work));
    }
};

}  // namespace

TaskClock& TaskClock::system() {
    static SystemTaskClock clock;
    return clock;
}

}  // namespace orv
