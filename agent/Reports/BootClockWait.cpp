/*
 * Arms a one-shot timerfd and lets a socket notifier run the work from the event loop when it
 * expires. The returned object owns the descriptor, and if the timer can't be created or set, the
 * system scheduler clock takes over.
 */
#include "agent/Reports/BootClockWait.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cmath>

#include "utils/Dispatch.h"

namespace orv {

namespace {

class TimerFdWait : public SchedulerClock::Wait {
public:
    TimerFdWait(int fd, std::function<void()> work)
        : m_fd(fd), m_work(std::move(work)), m_notifier(fd, QSocketNotifier::Read) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier, [this] { fire(); });
    }
    ~TimerFdWait() override { ::close(m_fd); }

private:
    void fire() {
        quint64 expirations = 0;
        // The descriptor is non-blocking, so a wake-up with nothing to read returns here and
        // leaves the wait armed.
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations) return;
        m_notifier.setEnabled(false);
        // Moved into a local first, so the work can't run a second time from this wait.
        auto work = std::move(m_work);
        m_work = nullptr;
        if (work) qsw::runCallback("boot clock wait", work);
    }

    int m_fd;
    std::function<void()> m_work;
    QSocketNotifier m_notifier;
};

}  // namespace

std::unique_ptr<SchedulerClock::Wait> BootClockWait::after(double seconds, std::function<void()> work) {
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return SchedulerClock::system().after(seconds, std::move(work));
    // A zero expiry disarms a timerfd: the shortest wait is one nanosecond.
    const double clamped = std::max(seconds, 1e-9);
    itimerspec spec{};
    // Splits the wait into whole seconds and nanoseconds: 1.5 becomes 1 and 500000000.
    spec.it_value.tv_sec = time_t(std::floor(clamped));
    spec.it_value.tv_nsec = long((clamped - std::floor(clamped)) * 1e9);
    // The cast above cuts off fractions, so a tiny wait could still come out as zero.
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    if (::timerfd_settime(fd, 0, &spec, nullptr) != 0) {
        ::close(fd);
        return SchedulerClock::system().after(seconds, std::move(work));
    }
    return std::make_unique<TimerFdWait>(fd, std::move(work));
}

}  // namespace orv
