#include "agent/SchedulerClock.h"

#include <errno.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/AppLog.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

SchedulerClock::Instant readBootClock() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return SchedulerClock::Instant(
        std::chrono::milliseconds(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000));
}

// Runs a one-shot wait's work once, through the callback barrier.
void runOnce(std::function<void()>& work) {
    auto taken = std::move(work);
    work = nullptr;
    if (taken) qsw::runCallback("scheduler wait", taken);
}

// A timerfd this wait owns, and the notifier that says it is readable.
class TimerFdWatch : public SchedulerClock::Wait {
public:
    explicit TimerFdWatch(int fd) : m_fd(fd), m_notifier(fd, QSocketNotifier::Read) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier, [this] { readable(); });
    }
    ~TimerFdWatch() override { ::close(m_fd); }

protected:
    virtual void readable() = 0;

    const int m_fd;
    QSocketNotifier m_notifier;
};

// A timerfd on the boot clock: it fires once its time has passed, also right after a wake from a
// sleep that outlasted it.
class TimerFdWait : public TimerFdWatch {
public:
    TimerFdWait(int fd, std::function<void()> work) : TimerFdWatch(fd), m_work(std::move(work)) {}

private:
    void readable() override {
        quint64 expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations) return;
        m_notifier.setEnabled(false);
        runOnce(m_work);
    }

    std::function<void()> m_work;
};

// Without a timerfd: QTimer shots of at most a minute, each followed by a new reading of the boot
// clock (a QTimer's own clock stops while the computer sleeps).
class ReadingWait : public SchedulerClock::Wait {
public:
    ReadingWait(SchedulerClock::Instant fireAt, std::function<void()> work)
        : m_fireAt(fireAt), m_work(std::move(work)) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { check(); });
        arm();
    }

private:
    static constexpr qint64 kLongestShotMs = 60'000;

    void arm() {
        const qint64 left = std::max<qint64>(0, (m_fireAt - readBootClock()).count());
        m_timer.start(int(std::min(left, kLongestShotMs)));
    }
    void check() {
        if (readBootClock() < m_fireAt) return arm();
        runOnce(m_work);
    }

    SchedulerClock::Instant m_fireAt;
    std::function<void()> m_work;
    QTimer m_timer;
};

// A timerfd on the wall clock aimed far ahead, which the kernel cancels whenever the clock is set:
// each cancel is a step to tell, and the timer is aimed again.
class WallClockWatch : public TimerFdWatch {
public:
    WallClockWatch(int fd, std::function<void()> changed) : TimerFdWatch(fd), m_changed(std::move(changed)) {}

    // Aims the timer a year ahead, to be cancelled when the clock is set; false when it cannot.
    bool aim() const {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        itimerspec spec{};
        spec.it_value.tv_sec = now.tv_sec + 366 * 86400;
        return ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
    }

private:
    void readable() override {
        quint64 expirations = 0;
        const bool stepped = ::read(m_fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
        if (!aim()) m_notifier.setEnabled(false);
        if (stepped && m_changed) qsw::runCallback("wall clock set", m_changed);
    }

    std::function<void()> m_changed;
};

class NoWatch : public SchedulerClock::Wait {};

class SystemClock : public SchedulerClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    Instant bootTime() const override { return readBootClock(); }

    std::unique_ptr<Wait> after(double seconds, std::function<void()> work) override {
        // A zero expiry disarms a timerfd: the shortest wait is one nanosecond.
        const double clamped = std::max(seconds, 1e-9);
        const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd >= 0) {
            itimerspec spec{};
            spec.it_value.tv_sec = time_t(std::floor(clamped));
            spec.it_value.tv_nsec = long((clamped - std::floor(clamped)) * 1e9);
            if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
            if (::timerfd_settime(fd, 0, &spec, nullptr) == 0)
                return std::make_unique<TimerFdWait>(fd, std::move(work));
            ::close(fd);
        }
        const qint64 ms = seconds > 0 ? qint64(std::llround(seconds * 1000)) : 0;
        return std::make_unique<ReadingWait>(bootTime() + std::chrono::milliseconds(ms), std::move(work));
    }

    std::unique_ptr<Wait> whenWallClockSet(std::function<void()> changed) override {
        const int fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd >= 0) {
            auto watch = std::make_unique<WallClockWatch>(fd, std::move(changed));
            if (watch->aim()) return watch;
        }
        ORV_LOG(
            QStringLiteral("Schedule: no watch on the wall clock; a clock set by hand is seen at the "
                           "next scheduled check"));
        return std::make_unique<NoWatch>();
    }
};

}  // namespace

double SchedulerClock::secondsSince(Instant since) const {
    return double((bootTime() - since).count()) / 1000.0;
}

SchedulerClock& SchedulerClock::system() {
    static SystemClock clock;
    return clock;
}

}  // namespace orv
