/*
 * Provides one-shot waits on two clocks, a QTimer and a boot-time timerfd watched by a socket
 * notifier. Both deliver from the event loop and tie the timer's life to the returned wait object,
 * so destroying that object cancels the work.
 */
#include "app/Services/Common/TaskClock.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include "utils/Dispatch.h"

namespace orv {

namespace {

class TimerWait : public TaskClock::Wait {
public:
    TimerWait(std::chrono::milliseconds delay, std::function<void()> work) : m_work(std::move(work)) {
        m_timer.setSingleShot(true);
        // Qt's default coarse timers may be off by about 5 percent, some 7 ms on a 150 ms delay.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // The work may end this wait (and its timer): it runs from a copy on the stack.
            const std::function<void()> work = std::move(m_work);
            // A moved-from std::function is in an unspecified state, so it is cleared explicitly.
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

class BootTimeWait : public TaskClock::Wait {
public:
    BootTimeWait(std::chrono::milliseconds delay, std::function<void()> work) : m_work(std::move(work)) {
        m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_fd < 0) {
            // No boot clock: fall back on the monotonic timer.
            m_fallback = std::make_unique<TimerWait>(delay, std::move(m_work));
            return;
        }
        // A timerfd set to zero is disarmed and would never fire, so the shortest wait is 1 ms. A
        // delay of 2500 ms becomes 2 s and 500000000 ns.
        const auto ms = std::max<std::chrono::milliseconds::rep>(delay.count(), 1);
        itimerspec spec{};
        spec.it_value.tv_sec = time_t(ms / 1000);
        spec.it_value.tv_nsec = long(ms % 1000) * 1000000L;
        timerfd_settime(m_fd, 0, &spec, nullptr);
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            // The descriptor is never read and so stays readable; left enabled, the notifier would
            // fire again and again.
            m_notifier->setEnabled(false);
            const std::function<void()> work = std::move(m_work);
            m_work = nullptr;
            qsw::runCallback("timed task", work);
        });
    }
    ~BootTimeWait() override {
        // The notifier goes before the descriptor is closed, so Qt never watches a closed one.
        m_notifier.reset();
        if (m_fd >= 0) ::close(m_fd);
    }

private:
    std::function<void()> m_work;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<TimerWait> m_fallback;
};

class BootTaskClock : public TaskClock {
public:
    std::unique_ptr<Wait> after(std::chrono::milliseconds delay, std::function<void()> work) override {
        return std::make_unique<BootTimeWait>(delay, std::move(work));
    }
};

}  // namespace

TaskClock& TaskClock::bootTime() {
    static BootTaskClock clock;
    return clock;
}

TaskClock& TaskClock::system() {
    static SystemTaskClock clock;
    return clock;
}

}  // namespace orv
